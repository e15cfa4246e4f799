#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <rapidjson/document.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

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
#include "support/FakeAppRoutes.h"
#include "support/FreshTables.h"
#include "support/LocalServiceHost.h"
#include "support/OpenSslMd5.h"

namespace {

namespace fs = std::filesystem;

// "&" and "=" in a password must not add a field of their own on the wire
constexpr const char* kPassword = "integration&userMobile=13900000000%pass=3";
constexpr const char* kDemoMobile = "13800138000";
// a guard against a hang, not a timing: every answer here comes in milliseconds
constexpr auto kGuard = std::chrono::seconds(60);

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
        ASSERT_TRUE(testsupport::startLocalService(m_service, kPassword));

        testsupport::connectToService(desktop::makeDesktopHost(), *m_service);
        m_routes.loginScene = []() -> engine::Scene* { return LoginScene::create(); };

        ASSERT_TRUE(testsupport::freshTables(testsupport::SignedInTables{}));
    }

    void TearDown() override {
        net::WorkerThreads::waitUntilIdle();
        host::installHost(nullptr);  // the transport waits for what still runs
        net::WorkerThreads::waitUntilIdle();
        engine::Director::getInstance()->end();
        m_service->stop();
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

    testsupport::FakeAppRoutes m_routes;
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
    EXPECT_EQ(testsupport::opensslFileMd5(local), file.fileMd5);
    EXPECT_EQ(testsupport::opensslFileMd5(std::string(assetgen::kServiceFilesDir) + cover),
              file.fileMd5);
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

namespace {

// Answers each connection with a 200 that has no length and closes after `sent` bytes: to
// libcurl the transfer looks whole.
class CutShortServer {
public:
    explicit CutShortServer(std::string sent) : m_sent(std::move(sent)) {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_socket, 4);
        socklen_t length = sizeof address;
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~CutShortServer() {
        shutdown(m_socket, SHUT_RDWR);
        close(m_socket);
        m_thread.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    void serve() {
        for (;;) {
            int client = accept(m_socket, nullptr, nullptr);
            if (client < 0) {
                return;
            }
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    break;
                }
                request.append(buffer, size_t(got));
            }
            const std::string answer =
                "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: audio/mpeg\r\n\r\n" + m_sent;
            send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(client);
        }
    }

    std::string m_sent;
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
};

}  // namespace

// A connection closed early without a length is a whole file to the transport; the digest the
// service names is what tells, and the cut file is neither recorded nor kept.
TEST_F(HttpOverCurl, ADownloadCutShortWithoutALengthFailsAgainstTheServicesDigest) {
    const std::string whole(200000, 'w');
    CutShortServer server(whole.substr(0, 70000));
    const std::string source = server.url("/files/audio/cut.mp3");

    Outcome<DataFileInfo> checked;
    Http::DownloadFile(source, "", checked.success(), checked.final(), nullptr,
                       service::md5Hex(whole));
    ASSERT_TRUE(checked.wait());
    EXPECT_FALSE(checked.succeeded());
    EXPECT_FALSE(fs::exists(fullFilePath(checked.payload().fileName)));
    EXPECT_TRUE(DataTableFile::instance()->findBySourceUrl(source).fileId.empty());
    for (const auto& entry : fs::directory_iterator(writeFilePath())) {
        EXPECT_EQ(std::string::npos,
                  entry.path().filename().string().find(checked.payload().fileId))
            << entry.path();
    }

    // without a digest the cut file cannot be told from a whole one
    Outcome<DataFileInfo> unchecked;
    Http::DownloadFile(source, "", unchecked.success(), unchecked.final(), nullptr);
    ASSERT_TRUE(unchecked.wait());
    EXPECT_TRUE(unchecked.succeeded());
    EXPECT_EQ(service::md5Hex(whole.substr(0, 70000)), unchecked.payload().fileMd5);
    EXPECT_EQ(
        fs::perms::owner_read | fs::perms::owner_write,
        fs::status(fullFilePath(unchecked.payload().fileName)).permissions() & fs::perms::all);
}
