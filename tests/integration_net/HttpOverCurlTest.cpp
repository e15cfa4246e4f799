#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "account/LoginScene.h"
#include "app/Helpers.h"
#include "assetgen/AssetPaths.h"
#include "bridge/HostCallbacks.h"
#include "desktop/DesktopHostTransport.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "host/Host.h"
#include "net/Http.h"
#include "net/WorkerThreads.h"
#include "service/FileFolder.h"
#include "service/LocalService.h"
#include "store/DataBase.h"
#include "store/DataTableFile.h"
#include "store/DataTableUser.h"
#include "store/DataTableWebServiceDataCache.h"
#include "support/FreshTables.h"

namespace {

namespace fs = std::filesystem;

// "&" and "=" in a password must not add a field of their own on the wire
constexpr const char* kPassword = "integration&userMobile=13900000000%pass=3";
constexpr const char* kDemoMobile = "13800138000";
// a guard against a hang, not a timing: every answer here comes in milliseconds
constexpr auto kGuard = std::chrono::seconds(60);

// OpenSSL's MD5 of the file's bytes, as the service computes it.
std::string opensslMd5OfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return service::md5Hex(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

bool isSuccess(const std::string& body) {
    rapidjson::Document document;
    document.Parse(body.c_str(), body.size());
    return !document.HasParseError() && document.IsObject() && document.HasMember("success") &&
           document["success"].IsBool() && document["success"].GetBool();
}

// Which callback ran, with what.
template <typename Payload>
class Outcome {
public:
    std::function<void(Http*, Payload)> success() {
        return
            [state = m_state](Http*, Payload payload) { state->finish(true, std::move(payload)); };
    }
    std::function<void(Http*, Payload)> final() {
        return
            [state = m_state](Http*, Payload payload) { state->finish(false, std::move(payload)); };
    }
    // False when neither came within the guard.
    bool wait() {
        bool arrived = m_future.wait_for(kGuard) == std::future_status::ready;
        net::WorkerThreads::waitUntilIdle();
        return arrived;
    }
    bool succeeded() { return m_future.get().first; }
    Payload payload() { return m_future.get().second; }

private:
    struct State {
        std::promise<std::pair<bool, Payload>> promise;
        std::once_flag once;
        void finish(bool ok, Payload payload) {
            std::call_once(once, [&] { promise.set_value({ok, std::move(payload)}); });
        }
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::shared_future<std::pair<bool, Payload>> m_future = m_state->promise.get_future().share();
};

class HttpOverCurl : public testing::Test {
protected:
    void SetUp() override {
        service::LocalService::Options options;
        options.filesDir = assetgen::kServiceFilesDir;
        options.samplePassword = kPassword;
        options.accounts.hashIterations = 1000;
        m_service = std::make_unique<service::LocalService>(std::move(options));
        ASSERT_TRUE(m_service->start());
        ASSERT_TRUE(m_service->missingFiles().empty());

        host::installHost(desktop::makeDesktopHost());
        hostcallbacks::registerAll();
        Http::registerHostCallbacks();
        Http::setServiceBaseUrl(m_service->baseUrl());
        Http::setLoginSceneCreator([]() -> engine::Scene* { return LoginScene::create(); });
        Http::token.set("");

        ASSERT_TRUE((testsupport::freshTables<DataTableUser, DataTableFile,
                                              DataTableWebServiceDataCache>()));
    }

    void TearDown() override {
        net::WorkerThreads::waitUntilIdle();
        host::installHost(nullptr);  // the transport waits for what still runs
        net::WorkerThreads::waitUntilIdle();
        engine::Director::getInstance()->end();
        m_service->stop();
        Http::setLoginSceneCreator(nullptr);
    }

    std::string url(const std::string& path) const { return m_service->baseUrl() + path; }

    // Signs the demo user in through Http, as the phone sign-in does, and stores it.
    std::string signIn() {
        Http::Parameters form{{"userMobile", kDemoMobile}, {"userPwd", kPassword}};
        Outcome<std::string> outcome;
        Http::Post(url("/user/jwt/access.do"), &form, outcome.success(), outcome.final(), false);
        EXPECT_TRUE(outcome.wait());
        EXPECT_TRUE(outcome.succeeded());
        rapidjson::Document document;
        const std::string body = outcome.payload();
        document.Parse(body.c_str(), body.size());
        if (!isSuccess(body) || !document["data"].HasMember("token")) {
            ADD_FAILURE() << body;
            return {};
        }
        const std::string token = document["data"]["token"].GetString();
        const std::string userId = document["data"]["user"]["userId"].GetString();
        DataUserInfo user(userId, "demo", kDemoMobile, 2, "", "", token, DataUserInfo::Phone, true);
        EXPECT_TRUE(DataTableUser::instance()->insert(user));
        Http::token.set(token);
        return token;
    }

    // One cover picture of the sample catalogue.
    static std::string sampleCover() {
        for (const auto& entry :
             fs::directory_iterator(std::string(assetgen::kServiceFilesDir) + "covers")) {
            if (entry.path().extension() == ".png") {
                return "covers/" + entry.path().filename().string();
            }
        }
        return {};
    }

    std::unique_ptr<service::LocalService> m_service;
};

TEST_F(HttpOverCurl, ASignedInRequestIsAnsweredCachedAndReplayed) {
    ASSERT_FALSE(signIn().empty());
    Outcome<std::string> outcome;
    Http::Post(url("/api/card/app/type/list.do"), nullptr, outcome.success(), outcome.final(),
               true);
    ASSERT_TRUE(outcome.wait());
    ASSERT_TRUE(outcome.succeeded());
    const std::string body = outcome.payload();
    EXPECT_TRUE(isSuccess(body)) << body;
    const auto seen = m_service->requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back().bearerSent);

    // the answer is now in the cache: the next one never reaches the service
    const size_t before = m_service->requestCount("/api/card/app/type/list.do");
    Outcome<std::string> replay;
    Http::Post(url("/api/card/app/type/list.do"), nullptr, replay.success(), replay.final(), true);
    ASSERT_TRUE(replay.wait());
    ASSERT_TRUE(replay.succeeded());
    EXPECT_EQ(body, replay.payload());
    EXPECT_EQ(before, m_service->requestCount("/api/card/app/type/list.do"));

    // the sign-in answer, token and all, was not kept
    std::lock_guard<std::mutex> lock(DataBase::sm_mutex);
    EXPECT_EQ(1u,
              DataBase::instance()->query("SELECT id FROM table_web_service_data_cache").size());
}

TEST_F(HttpOverCurl, ATransportFailureReachesTheFinalCallback) {
    m_service->setFault("/api/card/app/list.do", service::Fault::droppedConnection());
    // nobody listens on port 1 of the loopback
    const std::string cases[] = {url("/api/card/app/list.do"), "http://127.0.0.1:1/nothing"};
    for (const std::string& target : cases) {
        Outcome<std::string> outcome;
        Http::Post(target, nullptr, outcome.success(), outcome.final(), true);
        ASSERT_TRUE(outcome.wait()) << target;
        EXPECT_FALSE(outcome.succeeded()) << target;
        EXPECT_FALSE(outcome.payload().empty()) << target;
    }
    std::lock_guard<std::mutex> lock(DataBase::sm_mutex);
    EXPECT_TRUE(DataBase::instance()->query("SELECT id FROM table_web_service_data_cache").empty());
}

TEST_F(HttpOverCurl, AnExpiredTokenSignsTheUserOut) {
    auto* director = engine::Director::getInstance();
    director->runWithScene(LoginScene::create());
    ASSERT_FALSE(signIn().empty());
    m_service->accounts().expireAllTokens();
    engine::Scene* before = director->getRunningScene();

    Outcome<std::string> outcome;
    Http::Post(url("/api/card/app/type/list.do"), nullptr, outcome.success(), outcome.final(),
               true);
    ASSERT_TRUE(outcome.wait());
    ASSERT_TRUE(outcome.succeeded());
    EXPECT_NE(std::string::npos, outcome.payload().find("JWT_ERROR_AUTHORIZATION"));

    director->runFrames(2);
    EXPECT_EQ("", Http::token.get());
    EXPECT_TRUE(DataTableUser::instance()->getActivation().userId.empty());
    engine::Scene* after = director->getRunningScene();
    EXPECT_NE(before, after);
    EXPECT_NE(nullptr, dynamic_cast<LoginScene*>(after));
}

TEST_F(HttpOverCurl, ADownloadIsRecordedWithTheDigestOpenSslComputes) {
    const std::string cover = sampleCover();
    ASSERT_FALSE(cover.empty());
    const std::string source = url(std::string("/files/") + cover);
    Outcome<DataFileInfo> outcome;
    Http* request = Http::DownloadFile(source, "jpg", outcome.success(), outcome.final(), nullptr);
    ASSERT_NE(nullptr, request);
    ASSERT_TRUE(outcome.wait());
    ASSERT_TRUE(outcome.succeeded());
    const DataFileInfo file = outcome.payload();

    const std::string local = fullFilePath(file.fileName);
    ASSERT_TRUE(fs::exists(local));
    EXPECT_EQ(".png", fs::path(local).extension());
    EXPECT_EQ(opensslMd5OfFile(local), file.fileMd5);
    EXPECT_EQ(opensslMd5OfFile(std::string(assetgen::kServiceFilesDir) + cover), file.fileMd5);
    EXPECT_EQ(file.fileId, DataTableFile::instance()->findBySourceUrl(source).fileId);
    EXPECT_EQ(file.fileMd5, DataTableFile::instance()->find(file.fileId).fileMd5);
}

TEST_F(HttpOverCurl, ADroppedDownloadLeavesNoFileAndNoRecord) {
    const std::string cover = sampleCover();
    ASSERT_FALSE(cover.empty());
    m_service->setFault("/files/", service::Fault::droppedConnection());
    const std::string source = url(std::string("/files/") + cover);
    Outcome<DataFileInfo> outcome;
    Http::DownloadFile(source, "jpg", outcome.success(), outcome.final(), nullptr);
    ASSERT_TRUE(outcome.wait());
    EXPECT_FALSE(outcome.succeeded());
    const DataFileInfo file = outcome.payload();
    EXPECT_EQ("", file.fileMd5);
    EXPECT_FALSE(fs::exists(fullFilePath(file.fileName)));
    // nor a partial file beside it
    for (const auto& entry : fs::directory_iterator(writeFilePath())) {
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find(file.fileId))
            << entry.path();
    }
    EXPECT_TRUE(DataTableFile::instance()->findBySourceUrl(source).fileId.empty());
    EXPECT_TRUE(DataTableFile::instance()->list().empty());
}

}  // namespace
