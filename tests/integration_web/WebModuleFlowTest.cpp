#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Helpers.h"
#include "app/PersonalCenter.h"
#include "assetgen/AssetPaths.h"
#include "bridge/HostCallbacks.h"
#include "bridge/PlayManager.h"
#include "cardgame/WumbleCardListScene.h"
#include "cardgame/WumbleCardListScrollView.h"
#include "cardgame/WumbleUpdateScene.h"
#include "desktop/DesktopHostTransport.h"
#include "desktop/WebKitWebViewBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/WebView.h"
#include "home/MainScene.h"
#include "host/DesktopHost.h"
#include "net/Http.h"
#include "net/WorkerThreads.h"
#include "service/LocalService.h"
#include "store/DataBase.h"
#include "store/DataCardInfo.h"
#include "store/DataTableCard.h"
#include "store/DataTableFile.h"
#include "store/DataTableUser.h"
#include "store/DataTableWebServiceDataCache.h"
#include "support/FakeAppRoutes.h"
#include "support/FreshTables.h"
#include "support/LocalServiceHost.h"
#include "webmodule/WebViewScene.h"

namespace {

constexpr const char* kPassword = "web-integration-3";
constexpr const char* kDemoMobile = "13800138000";
// guards against a hang, not timings: a page loads and answers within a second or two
constexpr double kGuardSeconds = 60;
constexpr const char* kGroup = "astronomy";

// A module page in WebKit, its bridge calls answered by the local service through the
// desktop host's libcurl transport, its sounds downloaded for real and played on the engine
// clock.
class WebModuleFlow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop::WebKitWebViewBackend::startGtk()) << "no display";
        ASSERT_TRUE(testsupport::startLocalService(m_service, kPassword));

        m_host = desktop::makeDesktopHost();
        testsupport::connectToService(m_host, *m_service);
        m_host->setConnectivity(1);
        m_host->setCallState(0);
        m_host->waitIdle();

        ASSERT_TRUE((testsupport::freshTables<DataTableUser, DataTableCard, DataTableFile,
                                              DataTableWebServiceDataCache>()));

        m_audio = std::make_shared<engine::HeadlessAudioBackend>();
        engine::AudioEngine::setBackend(m_audio);
        engine::FileUtils* files = engine::FileUtils::getInstance();
        m_searchPaths = files->getSearchPaths();
        files->setSearchPaths({assetgen::kAppAssetsDir, writeFilePath()});

        m_director->setOpenGLView(engine::GLView::createWithFrameSize("test", {480, 320}));
        m_director->getOpenGLView()->setDesignResolutionSize(480, 320,
                                                             engine::ResolutionPolicy::NoBorder);
        engine::WebView::setBackendFactory([]() -> std::unique_ptr<engine::WebViewBackend> {
            return desktop::WebKitWebViewBackend::create();
        });
        // as the application entry wires the card list to the modules
        m_routes.cardPage = [](const std::string& dir, bool portrait,
                               const std::string& cardId) -> engine::Scene* {
            return WebViewScene::createWithDir(dir, portrait, cardId);
        };
        signIn();
    }

    void TearDown() override {
        m_director->end();
        WumbleUpdateScene::s_cardList.clear();
        engine::WebView::setBackendFactory(nullptr);
        PlayManager::StopAll();
        engine::AudioEngine::stopAll();
        engine::AudioEngine::setBackend(std::make_shared<engine::HeadlessAudioBackend>());
        net::WorkerThreads::waitUntilIdle();
        engine::FileUtils::getInstance()->setSearchPaths(m_searchPaths);
        host::installHost(nullptr);  // the transport waits for what still runs
        net::WorkerThreads::waitUntilIdle();
        m_director->runFrames(1);
        desktop::WebKitWebViewBackend::runPendingEvents();
        m_service->stop();
    }

    // The demo account signed in and stored, as the app's sign-in leaves it.
    void signIn() {
        const std::string body = testsupport::postSignIn(*m_service, kDemoMobile, kPassword);
        net::WorkerThreads::waitUntilIdle();
        rapidjson::Document document;
        document.Parse(body.c_str(), body.size());
        ASSERT_TRUE(document.IsObject() && document.HasMember("data") &&
                    document["data"].IsObject() && document["data"].HasMember("token") &&
                    document["data"].HasMember("user"))
            << body;
        const rapidjson::Value& user = document["data"]["user"];
        m_token = document["data"]["token"].GetString();
        ASSERT_TRUE(DataTableUser::instance()->insert(
            DataUserInfo(user["userId"].GetString(), user["userName"].GetString(), kDemoMobile, 2,
                         "", "", m_token, DataUserInfo::Phone, true)));
        Http::token.set(m_token);
    }

    // Runs WebKit and the engine's frames until `done`; false when the guard runs out.
    bool waitFor(const std::function<bool()>& done) {
        return desktop::WebKitWebViewBackend::runUntil(done, kGuardSeconds,
                                                       [this] { m_director->runFrames(1); });
    }

    template <typename T>
    T* running() const {
        return dynamic_cast<T*>(m_director->getRunningScene());
    }

    desktop::WebKitWebViewBackend* page() const {
        auto* scene = running<WebViewScene>();
        if (scene == nullptr || scene->getWebView() == nullptr) {
            return nullptr;
        }
        return dynamic_cast<desktop::WebKitWebViewBackend*>(scene->getWebView()->getBackend());
    }

    // The value of `script` in the shown page, as String() spells it; nullopt when it throws
    // or no page shows.
    std::optional<std::string> evaluate(const std::string& script) {
        desktop::WebKitWebViewBackend* shown = page();
        if (shown == nullptr) {
            return std::nullopt;
        }
        auto answered = std::make_shared<bool>(false);
        auto value = std::make_shared<std::optional<std::string>>();
        shown->evaluateJS(script, [answered, value](bool ok, const std::string& text) {
            *answered = true;
            if (ok) {
                *value = text;
            }
        });
        EXPECT_TRUE(waitFor([&] { return *answered; })) << script;
        return *value;
    }

    bool waitForState(const std::string& state) {
        return waitFor([&] { return evaluate("document.body.dataset.state") == state; });
    }

    // The number of requests the service has had for `path`.
    size_t asked(const std::string& path) const { return m_service->requestCount(path); }

    // Plays the shown card page's sound to its end; answers the file that played.
    std::string playToTheEnd() {
        const size_t before = m_audio->started().size();
        EXPECT_TRUE(evaluate("document.getElementById('play').click(); 1"));
        EXPECT_TRUE(waitFor([&] { return m_audio->started().size() > before; }));
        if (m_audio->started().size() <= before) {
            return "";
        }
        EXPECT_EQ(evaluate("document.body.dataset.state"), "playing");
        // the bridge tells the page when its sound has played to the end
        EXPECT_TRUE(waitForState("ended"));
        return m_audio->started().back().path;
    }

    engine::Director* m_director = engine::Director::getInstance();
    testsupport::FakeAppRoutes m_routes;
    std::unique_ptr<service::LocalService> m_service;
    std::shared_ptr<host::DesktopHost> m_host;
    std::shared_ptr<engine::HeadlessAudioBackend> m_audio;
    std::vector<std::string> m_searchPaths;
    std::string m_token;
};

TEST_F(WebModuleFlow, ACardPageFromTheCardListFindsItsCardPlaysItsSoundAndGoesBackToTheList) {
    const std::vector<const service::Card*> cards = m_service->catalogue()->cardsOf(kGroup);
    ASSERT_GE(cards.size(), 2u);
    const service::Card& card = *cards[1];
    ASSERT_FALSE(card.audios.empty());

    // the group's cards as the catalogue update leaves them, covers not yet on the device
    auto& listed = WumbleUpdateScene::s_cardList[kGroup];
    listed.clear();
    for (const service::Card* each : cards) {
        listed.emplace_back(DataCardInfo(each->id, each->group, each->rfid, "", ""),
                            DataFileInfo());
    }
    WumbleCardListScene* list = WumbleCardListScene::createScene(kGroup);
    ASSERT_NE(list, nullptr);
    m_director->runWithScene(list);
    m_director->runFrames(1);
    ASSERT_NE(list->grid()->cardPicture(1), nullptr);

    // a tap on the card opens its page in the group's module
    m_director->getTouchDispatcher()->tapNode(list->grid()->cardPicture(1));
    ASSERT_TRUE(waitFor([&] { return page() != nullptr; }));
    WebViewScene* module = running<WebViewScene>();
    EXPECT_EQ(module->pageUrl(),
              "file:///android_asset/Web/Web_Astronomy/details.html"
              "?resourceId=" +
                  card.id);

    // the page asks the service for its card through the bridge's "Post"
    ASSERT_TRUE(waitForState("ready"))
        << evaluate("document.getElementById('status').textContent").value_or("");
    EXPECT_EQ(evaluate("document.getElementById('name').textContent"), "卡片 " + card.id);
    EXPECT_EQ(asked("/api/card/app/list.do"), 1u);
    EXPECT_EQ(asked("/api/card/app/get.do"), 1u);

    // its sound comes from the service, is recorded, plays, and the page hears it end
    const std::string played = playToTheEnd();
    const DataFileInfo recorded = DataTableFile::instance()->findBySourceUrl(
        m_service->baseUrl() + "/files/" + card.audios[0].path);
    ASSERT_FALSE(recorded.fileName.empty());
    EXPECT_EQ(recorded.fileMd5, card.audios[0].md5);
    EXPECT_NE(played.find(recorded.fileName), std::string::npos) << played;

    ASSERT_TRUE(evaluate("document.getElementById('back').click(); 1"));
    ASSERT_TRUE(waitFor([&] { return running<WumbleCardListScene>() != nullptr; }));
    EXPECT_EQ(running<WumbleCardListScene>()->getGroupId(), kGroup);
    EXPECT_TRUE(m_audio->playing().empty());
}

TEST_F(WebModuleFlow, AModuleFromTheHomeMenuPlaysACardAndGoesBackToANewHomeMenu) {
    MainScene* menu = MainScene::create();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Http::token.get(), m_token);
    m_director->runWithScene(menu);
    m_director->runFrames(1);
    m_director->getTouchDispatcher()->tapNode(menu->icon(5));
    ASSERT_TRUE(waitFor([&] { return page() != nullptr; }));
    EXPECT_EQ(running<WebViewScene>()->getDir(), "Web_Astronomy");

    // the module's index lists the group's cards from the service
    ASSERT_TRUE(waitForState("ready"));
    EXPECT_EQ(asked("/api/card/app/list.do"), 1u);
    const std::optional<std::string> count = evaluate("document.querySelectorAll('.card').length");
    EXPECT_EQ(count, std::to_string(m_service->catalogue()->cardsOf(kGroup).size()));

    // a card of the index opens its page inside the module; it plays and returns
    ASSERT_TRUE(evaluate("document.querySelector('.card').click(); 1"));
    ASSERT_TRUE(waitFor([&] {
        return evaluate("location.pathname.split('/').pop() + ':' + document.body.dataset.state") ==
               "details.html:ready";
    }));
    EXPECT_FALSE(playToTheEnd().empty());
    ASSERT_TRUE(evaluate("document.getElementById('back').click(); 1"));
    ASSERT_TRUE(waitFor([&] {
        return evaluate("location.pathname.split('/').pop() + ':' + document.body.dataset.state") ==
               "index.html:ready";
    }));

    // the index's back leaves the module for a new home menu
    ASSERT_TRUE(evaluate("document.getElementById('back').click(); 1"));
    ASSERT_TRUE(waitFor([&] { return running<MainScene>() != nullptr; }));
    EXPECT_EQ(running<MainScene>()->buttons().size(), 16u);
    EXPECT_EQ(Http::token.get(), m_token);
}

}  // namespace
