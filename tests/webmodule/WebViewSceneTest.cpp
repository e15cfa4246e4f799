#include <filesystem>

#include "cardgame/WumbleCardListScene.h"
#include "engine/actions/RepeatForever.h"
#include "engine/nodes/Sprite.h"
#include "engine/textures/SpriteFrameCache.h"
#include "home/HomeFixture.h"
#include "home/MainScene.h"
#include "support/SheetWriter.h"
#include "webmodule/WebModulePages.h"

namespace hometest {
namespace {

using WebViewSceneTest = HomeTest;
using testsupport::loadingFrames;
using testsupport::writeSheet;

std::string expectedGlobals() {
    return std::string("window.quillmoorGame = true;window.domainName = \"") + kBase +
           "\";window.quillmoorToken=function(){return \"" + kToken +
           "\";};if(window.quillmoorInit){ window.quillmoorInit();}";
}

TEST_F(WebViewSceneTest, OpensThePageOfTheModuleOrOfTheCard) {
    struct {
        std::string dir;
        std::string param;
        std::string page;
        std::string moduleDir;
    } cases[] = {
        {"Web_Month", "", "file:///android_asset/Web/Web_Month/index.html", "Web_Month"},
        {"animal", "3", "file:///android_asset/Web/Web_Animal/details.html?resourceId=3",
         "Web_Animal"},
        {"ABC", "7", "file:///android_asset/Web/Web_ABC/ting.html?resourceId=7", "Web_ABC"},
        {"astronomy", "1", "file:///android_asset/Web/Web_Astronomy/details.html?resourceId=1",
         "Web_Astronomy"},
        {"earth", "12", "file:///android_asset/Web/Web_Earth/index.html#/details?resourceId=12",
         "Web_Earth"},
        {"worldHistory", "5",
         "file:///android_asset/Web/Web_WorldHistory/lunboNew.html?resourceId=5",
         "Web_WorldHistory"},
        {"historyChronology", "9",
         "file:///android_asset/Web/Web_HistoryChronology/details.html?resourceId=9",
         "Web_HistoryChronology"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        WebViewScene* scene = open(c.dir, false, c.param);
        ASSERT_NE(nullptr, scene);
        EXPECT_EQ(c.moduleDir, scene->getDir());
        EXPECT_EQ(c.param.empty() ? "" : c.dir, scene->getBatchId());
        ASSERT_EQ(1u, m_page->loadedUrls().size());
        EXPECT_EQ(c.page, m_page->loadedUrls()[0]);
        EXPECT_EQ("quillmoor", m_view->getJavascriptInterfaceScheme());
        EXPECT_FALSE(m_page->bounces());
        EXPECT_FLOAT_EQ(0, m_page->opacity());
        // the whole visible area, centred
        EXPECT_EQ(engine::Vec2(0, 0), m_page->frame().origin);
        EXPECT_EQ(engine::Size(480, 320), m_page->frame().size);
        EXPECT_EQ(scene, BaseScene::activityScene());
    }
}

TEST_F(WebViewSceneTest, ACardOfAGroupWithoutAModuleOpensNothing) {
    for (const char* group : {"ceshi", "astrEnglish", "animalEn", "unknown"}) {
        EXPECT_EQ(nullptr, WebViewScene::createWithDir(group, false, "1")) << group;
    }
    m_director->runFrames(1);
}

TEST_F(WebViewSceneTest, TheAppsOwnPagesAreToldWhoIsSignedInOnEveryFinish) {
    open("Web_Month");
    m_page->finishLoading();
    ASSERT_EQ(1u, scripts().size());
    EXPECT_EQ(expectedGlobals(), scripts()[0]);

    ASSERT_TRUE(m_page->navigate("file:///android_asset/Web/Web_Month/list.html"));
    m_page->finishLoading();
    ASSERT_EQ(2u, scripts().size());
    EXPECT_EQ(expectedGlobals(), scripts()[1]);
}

TEST_F(WebViewSceneTest, OnlyTheAppsOwnAndTheServicesPagesGetTheGlobals) {
    open("Web_Month");
    struct {
        std::string url;
        bool trusted;
    } cases[] = {
        {"file:///android_asset/Web/Web_ABC/index.html#/x?a=1", true},
        {std::string(kBase) + "/pages/help.html", true},
        {std::string(kBase), true},
        {"HTTP://SERVICE.TEST:8080/pages/help.html", true},
        {"https://elsewhere.example/page.html", false},
        {"http://service.test:8080.elsewhere.example/page.html", false},
        {"http://service.test:8080@elsewhere.example/page.html", false},
        {"http://service.test:9090/page.html", false},
        {"https://service.test:8080/page.html", false},
        {"http://service.test:8080/a/../../etc/page.html", false},
        {"file:///android_asset/../data/page.html", false},
        {"file:///android_asset/Web/%2e%2e/%2e%2e/page.html", false},
        // the decoded path is the one the web view serves
        {"file:///android_asset/Web/Web_ABC/my%20page.html", true},
        {"file:///android_asset/Web/Web_ABC/%E5%B0%8F%E6%98%8E.html?a=%20#x", true},
        {"file:///android_asset/Web/Web_ABC/%2E%2E/%2e./page.html", false},
        {"file:///android_asset/Web/Web_ABC%2F..%2F..%2Fpage.html", false},
        {"file:///android_asset/Web/Web_ABC/%5C..%5Cpage.html", false},
        {"file:///android_asset/Web/Web_ABC/page%00.html", false},
        {"file:///android_asset/Web/Web_ABC/page%zz.html", false},
        {"file:///android_asset/Web//Web_ABC/page.html", false},
        {"file:///data/data/app/files/page.html", false},
        {"file:///android_asset_other/page.html", false},
        {"about:blank", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        m_page->clearEvaluatedScripts();
        ASSERT_TRUE(m_page->navigate(c.url));
        m_page->finishLoading();
        if (c.trusted) {
            ASSERT_EQ(1u, scripts().size());
            EXPECT_EQ(expectedGlobals(), scripts()[0]);
        } else {
            EXPECT_TRUE(scripts().empty());
        }
    }
}

TEST_F(WebViewSceneTest, PagesUnderAServiceBaseWithAPathAreThoseBelowIt) {
    const std::string base = "https://api.test/v2";
    EXPECT_TRUE(WebModulePages::isTrustedPage("https://api.test/v2", base));
    EXPECT_TRUE(WebModulePages::isTrustedPage("https://api.test/v2/", base));
    EXPECT_TRUE(WebModulePages::isTrustedPage("https://api.test/v2/pages/a.html?x=1", base));
    EXPECT_TRUE(WebModulePages::isTrustedPage("https://api.test:443/v2/a.html", base + "/"));
    EXPECT_FALSE(WebModulePages::isTrustedPage("https://api.test/v2x/a.html", base));
    EXPECT_FALSE(WebModulePages::isTrustedPage("https://api.test/v1/a.html", base));
    EXPECT_FALSE(WebModulePages::isTrustedPage("https://api.test/v2/../v1/a.html", base));
}

TEST_F(WebViewSceneTest, TheFirstFinishFadesThePageInAndEndsTheLoadingAnimation) {
    std::filesystem::create_directories(m_sheets + "Web");
    writeSheet(m_sheets + "Web/Web_Month.plist", loadingFrames());
    WebViewScene* scene = open("Web_Month");
    engine::Sprite* loading = scene->getLoadingSprite();
    ASSERT_NE(nullptr, loading);
    EXPECT_EQ(scene, loading->getParent());
    EXPECT_EQ(engine::Vec2(240, 160), loading->getPosition());
    ASSERT_EQ(1u, loading->getNumberOfRunningActions());
    EXPECT_NE(nullptr,
              engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("Frame_25.png"));

    m_director->advance(0.5);
    EXPECT_FLOAT_EQ(0, m_page->opacity());  // invisible until the page is there

    m_page->finishLoading();
    EXPECT_EQ(nullptr, scene->getLoadingSprite());
    for (engine::Node* child : scene->getChildren()) {
        EXPECT_NE(loading, child);
    }
    m_director->advance(0.1);
    EXPECT_GT(m_page->opacity(), 0.3f);
    EXPECT_LT(m_page->opacity(), 0.7f);
    m_director->advance(0.15);
    EXPECT_FLOAT_EQ(1, m_page->opacity());

    // a later page comes with the globals but no second fade
    m_page->navigate("file:///android_asset/Web/Web_Month/b.html");
    m_page->finishLoading();
    m_director->runFrames(1);
    EXPECT_FLOAT_EQ(1, m_page->opacity());
    EXPECT_EQ(2u, scripts().size());

    // leaving the module unloads its sheet
    command("back");
    EXPECT_EQ(nullptr,
              engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("Frame_1.png"));
}

TEST_F(WebViewSceneTest, WithoutALoadingSheetThePageStillLoads) {
    WebViewScene* scene = open("Web_ABC");
    ASSERT_NE(nullptr, scene->getLoadingSprite());
    EXPECT_EQ(0u, scene->getLoadingSprite()->getNumberOfRunningActions());
    m_page->finishLoading();
    EXPECT_EQ(nullptr, scene->getLoadingSprite());
    EXPECT_EQ(1u, scripts().size());
}

TEST_F(WebViewSceneTest, UrlRepairMakesEveryUrlAbsolute) {
    struct {
        const char* url;
        const char* repaired;
    } cases[] = {
        {"http//x", "http://x"},
        {"x", "https://x"},
        {"files.test/a.mp3", "https://files.test/a.mp3"},
        {"https//a.test//b", "https://a.test//b"},
        {"http://x", "http://x"},
        {"ftp://a//b", "ftp://a//b"},
        {"", "https://"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.repaired, WebViewScene::urlRepair(c.url)) << c.url;
    }
}

TEST_F(WebViewSceneTest, OnlyUrlsOfTheSchemeReachTheBridge) {
    open("Web_Month");
    // a link elsewhere loads; the scheme in other case still never does
    EXPECT_TRUE(m_page->navigate("https://elsewhere.example/quillmoor://back"));
    EXPECT_FALSE(m_page->navigate("QUILLMOOR://back"));
    m_director->runFrames(2);
    EXPECT_EQ(m_scene, m_director->getRunningScene());
    EXPECT_FALSE(m_scene->isBacking());
}

TEST_F(WebViewSceneTest, GetSendsTheWellFormedParametersAndAnswersWithTheKey) {
    open("Web_Month");
    const std::string url = std::string(kBase) + "/api/list.do";
    m_host->answerRequest(url + "?a=1&d=4", {true, R"({"success":true,"data":[1,2]})"});
    command("Get," + url + ",onList,onFailed,a:1,b,c:2:3,d:4");
    ASSERT_EQ(1u, m_host->requests().size());
    EXPECT_EQ("GET", m_host->requests()[0].method);
    EXPECT_EQ(url + "?a=1&d=4", m_host->requests()[0].url);
    EXPECT_EQ(kToken, m_host->requests()[0].token);
    deliver();
    ASSERT_EQ(1u, scripts().size());
    EXPECT_EQ("onList(\"Get" + url + ",a:1,d:4\", {\"success\":true,\"data\":[1,2]});",
              scripts()[0]);
    EXPECT_EQ(0u, m_scene->requestsInFlight());
}

TEST_F(WebViewSceneTest, PostSendsAFormAndAFailureReachesTheFailureFunction) {
    open("Web_Month");
    m_host->failRequest(1, "timeout");
    // the URL as the page wrote it, repaired; the next command still runs
    command("Post,service.test/api/save.do,onSaved,onFailed,name:Kim,a:1;loadAudio," +
            std::string(kAudioA));
    EXPECT_EQ(1u, m_host->downloads().size());
    ASSERT_EQ(1u, m_host->requests().size());
    EXPECT_EQ("POST", m_host->requests()[0].method);
    EXPECT_EQ("https://service.test/api/save.do", m_host->requests()[0].url);
    EXPECT_EQ("a=1&name=Kim", m_host->requests()[0].body);
    // another origin than the service's: no token goes along
    EXPECT_EQ("", m_host->requests()[0].token);
    deliver();
    ASSERT_EQ(1u, scripts().size());
    // a text that is no JSON reaches the page as a text
    EXPECT_EQ(R"(onFailed("Posthttps://service.test/api/save.do,name:Kim,a:1", "timeout");)",
              scripts()[0]);
}

TEST_F(WebViewSceneTest, ParametersArriveAsThePageWroteThemAndEscapedSeparatorsSplitNothing) {
    open("Web_Month");
    m_host->failRequest(1, "x");
    // as a browser reports the page's "name:小明 a" and the like
    command(
        "Post,service.test/api/save.do,onSaved,onFailed,"
        "name:%E5%B0%8F%E6%98%8E%20a,"
        "%E5%90%8D:%e5%80%bc,"
        "note:50%25%2C%3Bx%3Ay,"
        "raw:100%,"
        "half:%E5%B0,"
        "odd:%zz%4");
    ASSERT_EQ(1u, m_host->requests().size());
    // the form the service reads: each decoded text encoded once
    EXPECT_EQ(
        "half=%25E5%25B0&name=%E5%B0%8F%E6%98%8E+a&note=50%25%2C%3Bx%3Ay&odd=%25zz%254&"
        "raw=100%25&%E5%90%8D=%E5%80%BC",
        m_host->requests()[0].body);
    deliver();
    ASSERT_EQ(1u, scripts().size());
    // the page finds its answer under the texts it wrote
    EXPECT_EQ(R"(onFailed("Posthttps://service.test/api/save.do,name:小明 a,名:值,)"
              R"(note:50%,;x:y,raw:100%,half:%E5%B0,odd:%zz%4", "x");)",
              scripts()[0]);
}

TEST_F(WebViewSceneTest, AnAnswerFromTheCacheReachesThePage) {
    open("Web_Month");
    const std::string url = std::string(kBase) + "/api/cached.do";
    m_host->answerRequest(url + "?k=v", {true, R"({"success":true,"data":"first"})"});
    command("Get," + url + ",onA,onB,k:v");
    deliver();
    command("Get," + url + ",onC,onB,k:v");
    deliver();
    EXPECT_EQ(1u, m_host->requests().size());
    ASSERT_EQ(2u, scripts().size());
    EXPECT_EQ("onC(\"Get" + url + ",k:v\", {\"success\":true,\"data\":\"first\"});", scripts()[1]);
}

TEST_F(WebViewSceneTest, AForeignPageCannotCallTheService) {
    open("Web_Month");
    ASSERT_TRUE(m_page->navigate("https://elsewhere.example/page.html"));
    command("Get," + std::string(kBase) + "/user/info.do,steal,steal");
    command("Post," + std::string(kBase) + "/user/update.do,steal,steal,userName:x");
    settle();
    EXPECT_TRUE(m_host->requests().empty());
}

TEST_F(WebViewSceneTest, WebServiceCommandsWithTooFewPartsEndTheUrl) {
    open("Web_Month");
    const std::string url = std::string(kBase) + "/api/x.do";
    command("Get," + url + ",onlyOne;Get," + url + ",ok,fail");
    command("Post," + url + ",ok;Post," + url + ",ok,fail");
    settle();
    EXPECT_TRUE(m_host->requests().empty());
}

TEST_F(WebViewSceneTest, BackReturnsToWhereTheModuleWasOpenedFrom) {
    open("Web_Month");
    command("back");
    EXPECT_TRUE(m_scene->isBacking());
    m_director->runFrames(1);
    EXPECT_NE(nullptr, dynamic_cast<MainScene*>(m_director->getRunningScene()));
    EXPECT_TRUE(m_host->callsTo("ChangeLand").empty());

    open("earth", true, "12");
    command("back");
    m_director->runFrames(1);
    auto* list = dynamic_cast<WumbleCardListScene*>(m_director->getRunningScene());
    ASSERT_NE(nullptr, list);
    EXPECT_EQ("earth", list->getGroupId());
    // opened in portrait: landscape again
    EXPECT_EQ(1u, m_host->callsTo("ChangeLand").size());
}

TEST_F(WebViewSceneTest, BackWithNoSceneNamedByTheOpenerLeavesTheModuleShownAndSilent) {
    WebViewScene* scene = WebViewScene::createWithDir("Web_Month", false, "");
    ASSERT_NE(nullptr, scene);
    m_director->runWithScene(scene);
    m_director->runFrames(1);
    auto* page = dynamic_cast<engine::HeadlessWebViewBackend*>(scene->getWebView()->getBackend());
    recordFile(kAudioA, "file-a");
    page->navigate("quillmoor://back;playAudio," + std::string(kAudioA));
    m_director->runFrames(2);
    EXPECT_EQ(scene, m_director->getRunningScene());
    EXPECT_TRUE(scene->isBacking());
    EXPECT_TRUE(engine::LogBuffer::contains("---------> no scene to go back to"));
    EXPECT_TRUE(m_audio->started().empty());
}

TEST_F(WebViewSceneTest, ASecondBackDoesNothing) {
    open("Web_Animal", true);
    WebViewScene* scene = m_scene;
    engine::HeadlessWebViewBackend* page = keepPage();
    recordFile(kAudioA, "file-a");
    page->navigate("quillmoor://back;back;playAudio," + std::string(kAudioA));
    page->navigate("quillmoor://back");
    page->navigate("quillmoor://playAudio," + std::string(kAudioA));
    page->navigate("quillmoor://Get," + std::string(kBase) + "/api/x.do,ok,fail");
    EXPECT_EQ(scene, m_director->getRunningScene());
    m_director->runFrames(1);
    EXPECT_NE(nullptr, dynamic_cast<MainScene*>(m_director->getRunningScene()));
    EXPECT_EQ(1u, m_host->callsTo("ChangeLand").size());
    EXPECT_TRUE(m_audio->started().empty());
    settle();
    EXPECT_TRUE(m_host->requests().empty());
    // no further scene is waiting to replace the menu
    MainScene* menu = dynamic_cast<MainScene*>(m_director->getRunningScene());
    m_director->runFrames(2);
    EXPECT_EQ(menu, m_director->getRunningScene());
}

}  // namespace
}  // namespace hometest
