// Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Outcome.h"
#include "assetgen/AssetPaths.h"
#include "desktop/CurlTransport.h"
#include "service/LocalService.h"
#include "support/LocalServiceHost.h"
#include "support/TestEnvironment.h"

namespace desktophttp {

inline constexpr const char* kPassword = "transport-pass-3";
// The password in this form has to stay equal to kPassword, which the service is started with, or
// signIn() gets no token.
inline constexpr const char* kSignInForm = "userMobile=13800138000&userPwd=transport-pass-3";

// Both arguments of the download handler in one value, as an Outcome holds a single one. A
// default-made result reads as incomplete, which is what wait() falls back to when no handler ran.
struct DownloadResult {
    bool complete = false;
    std::string error;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Names without the folder, in no particular order, so sort before comparing lists. Subfolders are
// named but not entered; a missing folder throws.
inline std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// The local service on a free port and a transport talking to it. The transport goes
// first on the way out, so that the service never waits on an open connection.
class TransportFixture : public testing::Test {
protected:
    void SetUp() override {
        // A failure leaves SetUp() here with m_transport still null. TearDown() runs even then,
        // and its resets accept null.
        ASSERT_TRUE(testsupport::startLocalService(m_service, kPassword));
        m_transport = std::make_unique<desktop::CurlTransport>(transportOptions());
    }

    void TearDown() override {
        m_transport.reset();
        m_service.reset();
    }

    // Called from SetUp() and not from a constructor, so the override of a derived fixture takes
    // effect.
    virtual desktop::CurlTransport::Options transportOptions() const { return {}; }

    service::LocalService& service() { return *m_service; }
    desktop::CurlTransport& transport() { return *m_transport; }
    std::string url(const std::string& path) const { return m_service->baseUrl() + path; }

    // Makes the asynchronous call a blocking one: the handler stores the response in outcome while
    // wait() holds this thread. The handler refers to outcome on this stack frame, so the wait has
    // to come before the return. The check after it shows that the handler ran on a thread other
    // than the caller's.
    desktop::CurlTransport::Response post(const std::string& path, const std::string& form,
                                          const std::string& token = "") {
        Outcome<desktop::CurlTransport::Response> outcome;
        transport().post(url(path), form, token,
                         [&](const desktop::CurlTransport::Response& r) { outcome.set(r); });
        auto response = outcome.wait();
        EXPECT_NE(std::this_thread::get_id(), outcome.thread());
        return response;
    }

    // Takes a complete URL, while post() puts the service's base URL in front of a path.
    desktop::CurlTransport::Response get(const std::string& fullUrl,
                                         const std::string& token = "") {
        Outcome<desktop::CurlTransport::Response> outcome;
        transport().get(fullUrl, token,
                        [&](const desktop::CurlTransport::Response& r) { outcome.set(r); });
        auto response = outcome.wait();
        EXPECT_NE(std::this_thread::get_id(), outcome.thread());
        return response;
    }

    DownloadResult download(const std::string& fullUrl, const std::string& localPath) {
        Outcome<DownloadResult> outcome;
        transport().download(fullUrl, localPath, [&](bool complete, const std::string& error) {
            outcome.set(DownloadResult{complete, error});
        });
        auto result = outcome.wait();
        EXPECT_NE(std::this_thread::get_id(), outcome.thread());
        return result;
    }

    // Cuts the token out of the raw body without parsing it. The text searched for is 9 characters
    // long, so at + 9 is the first character of the token, and up to 64 are taken from there.
    // Without a match the test is marked failed and the result is empty.
    std::string signIn() {
        auto response = post("/user/jwt/access.do", kSignInForm);
        std::size_t at = response.body.find("\"token\":\"");
        EXPECT_NE(std::string::npos, at) << response.body;
        return at == std::string::npos ? std::string() : response.body.substr(at + 9, 64);
    }

private:
    // Declared before m_transport, so implicit destruction also takes the transport down first.
    std::unique_ptr<service::LocalService> m_service;
    std::unique_ptr<desktop::CurlTransport> m_transport;
};

}  // namespace desktophttp
