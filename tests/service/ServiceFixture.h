// Main thread only.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <map>
#include <memory>
#include <string>

#include "assetgen/AssetPaths.h"
#include "service/LocalService.h"

namespace servicetest {

// Handed to the service as its sample password and taken by signIn() as its default, so the two
// sides agree.
inline constexpr const char* kPassword = "sample-pass-7";
inline constexpr const char* kDemoMobile = "13800138000";
inline constexpr const char* kEmptyProfileMobile = "13900139000";

// What came back: the HTTP status, the body and, when it parsed, the JSON.
struct Reply {
    int status = 0;
    std::string body;
    rapidjson::Document json;
    bool parsed = false;

    bool success() const {
        // Tested from left to right: RapidJSON asserts when a member is looked up in a non-object
        // or is not there.
        return parsed && json.IsObject() && json.HasMember("success") && json["success"].IsBool() &&
               json["success"].GetBool();
    }
    std::string code() const {
        if (!parsed || !json.IsObject() || !json.HasMember("code") || !json["code"].IsString()) {
            return {};
        }
        return json["code"].GetString();
    }
    // Looks the member up unchecked, so call it once the answer is known to be an object holding
    // "data".
    const rapidjson::Value& data() const { return json["data"]; }
};

// A service on a free port with the sample data, and a client for it.
class ServiceFixture : public testing::Test {
protected:
    static service::LocalService::Options options() {
        service::LocalService::Options options;
        options.filesDir = assetgen::kServiceFilesDir;
        options.samplePassword = kPassword;
        options.accounts.hashIterations = 1000;  // the scheme matters here, not the cost
        return options;
    }

    void SetUp() override { startService(options()); }

    void startService(service::LocalService::Options serviceOptions) {
        // A test may call this again after SetUp(), with options of its own. The old client goes
        // first, as it points at the port of the service being replaced.
        m_client.reset();
        m_service = std::make_unique<service::LocalService>(std::move(serviceOptions));
        // A failed assertion leaves this function before a client exists.
        ASSERT_TRUE(m_service->start());
        ASSERT_TRUE(m_service->missingFiles().empty()) << "assets were not generated";
        m_client = std::make_unique<httplib::Client>("127.0.0.1", m_service->port());
        m_client->set_read_timeout(30, 0);
    }

    service::LocalService& service() { return *m_service; }
    httplib::Client& client() { return *m_client; }

    static Reply toReply(const httplib::Result& result) {
        Reply reply;
        // No answer at all, such as a closed connection, gives status 0 and parsed false, so
        // success() is false and code() is empty.
        if (!result) {
            return reply;
        }
        reply.status = result->status;
        reply.body = result->body;
        // The length is passed along so that a NUL in the body is read as data and not as its end.
        reply.json.Parse(reply.body.c_str(), reply.body.size());
        reply.parsed = !reply.json.HasParseError();
        return reply;
    }

    Reply post(const std::string& path, const std::multimap<std::string, std::string>& fields = {},
               const std::string& token = "") {
        httplib::Headers headers;
        if (!token.empty()) {
            headers.emplace("Authorization", "Bearer " + token);
        }
        httplib::Params params(fields.begin(), fields.end());
        return toReply(client().Post(path.c_str(), headers, params));
    }

    Reply get(const std::string& path) { return toReply(client().Get(path.c_str())); }

    // Signs in and answers the token.
    std::string signIn(const std::string& mobile = kDemoMobile,
                       const std::string& password = kPassword) {
        Reply reply = post("/user/jwt/access.do", {{"userMobile", mobile}, {"userPwd", password}});
        // EXPECT, not ASSERT: a fatal assertion needs a function returning void. The check after
        // it keeps data() from being read in a failed answer.
        EXPECT_TRUE(reply.success()) << reply.body;
        if (!reply.success()) {
            return {};
        }
        return reply.data()["token"].GetString();
    }

private:
    // Declared before the client, so it is destroyed after it.
    std::unique_ptr<service::LocalService> m_service;
    std::unique_ptr<httplib::Client> m_client;
};

}  // namespace servicetest
