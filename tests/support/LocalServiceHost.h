// Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "assetgen/AssetPaths.h"
#include "bridge/HostCallbacks.h"
#include "host/Host.h"
#include "net/Http.h"
#include "service/LocalService.h"

namespace testsupport {

// The local service as the tests run it: the generated sample files, `password` for the demo
// account, a cheap password hash so that every sign-in stays quick.
inline service::LocalService::Options localServiceOptions(const std::string& password) {
    service::LocalService::Options options;
    options.filesDir = assetgen::kServiceFilesDir;
    options.samplePassword = password;
    options.accounts.hashIterations = 1000;
    return options;
}

// Starts that service into `service`, with every sample file in place.
inline ::testing::AssertionResult startLocalService(std::unique_ptr<service::LocalService>& service,
                                                    const std::string& password) {
    service = std::make_unique<service::LocalService>(localServiceOptions(password));
    if (!service->start()) {
        return ::testing::AssertionFailure() << "the local service did not start";
    }
    if (!service->missingFiles().empty()) {
        return ::testing::AssertionFailure() << "assets were not generated";
    }
    return ::testing::AssertionSuccess();
}

// Installs `host` and points the app's requests at `service`, signed out: the host's reports
// and its request answers reach the app as on the phone.
inline void connectToService(std::shared_ptr<host::Host> host,
                             const service::LocalService& service) {
    host::installHost(std::move(host));
    hostcallbacks::registerAll();
    Http::registerHostCallbacks();
    Http::setServiceBaseUrl(service.baseUrl());
    Http::token.set("");
}

// The service's answer to the demo account's sign-in, posted through Http as the phone's
// sign-in posts it; "failed: ..." when the request failed. `guard` only keeps a broken build
// from hanging.
inline std::string postSignIn(const service::LocalService& service, const std::string& mobile,
                              const std::string& password,
                              std::chrono::seconds guard = std::chrono::seconds(60)) {
    Http::Parameters form{{"userMobile", mobile}, {"userPwd", password}};
    auto answer = std::make_shared<std::promise<std::string>>();
    Http::Post(
        service.baseUrl() + "/user/jwt/access.do", &form,
        [answer](Http*, std::string body) { answer->set_value(std::move(body)); },
        [answer](Http*, std::string error) { answer->set_value("failed: " + error); }, false);
    auto future = answer->get_future();
    if (future.wait_for(guard) != std::future_status::ready) {
        ADD_FAILURE() << "no answer to the sign-in";
        return {};
    }
    return future.get();
}

}  // namespace testsupport
