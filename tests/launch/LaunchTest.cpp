/*
 * Launches the whole app on a host view of a chosen size and checks what the launch leaves behind:
 * scale and view settings, kit registrations, search paths, swept downloads, the first scene,
 * native callbacks and routes. Each test prepares its state, calls launchOn or launchWithoutView,
 * then reads the director, the kits or the running scene. Scene changes after the launch show only
 * once frames have run, so tests call runFrames before looking. The director, host and tables are
 * shared by the whole process, so tests undo what the fixture does not reset.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "LaunchFixture.h"
#include "account/DialogPersonalCenterLayer.h"
#include "account/LoginScene.h"
#include "app/AppRoutes.h"
#include "app/BaseScene.h"
#include "app/Helpers.h"
#include "app/TexturePackerDialog.h"
#include "assetgen/AssetPaths.h"
#include "cardgame/WumbleUpdateScene.h"
#include "engine/actions/ScaleTo.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/Log.h"
#include "host/Host.h"
#include "host/NativeMethods.h"
#include "host/NativeRegistry.h"
#include "host/TestHost.h"
#include "kits/ShareSdk.h"
#include "kits/SmsSdk.h"
#include "net/Http.h"
#include "net/WorkerThreads.h"
#include "settings/Settings.h"
#include "store/DataCardBatchInfo.h"
#include "store/DataTableFile.h"
#include "webmodule/WebViewScene.h"

namespace {

using engine::Director;
using engine::Size;
using launchtest::LaunchTest;

using Launch = LaunchTest;

// The scale is picked by frame height alone: above 768 it is 4.2667 (2048/480), above 320 it is
// 2.1333 (1024/480), otherwise 1. The bounds are strict, so 769 takes the large scale while 768
// takes the middle one, and 321 takes the middle one while 320 stays at 1.
TEST_F(Launch, TheContentScaleFollowsTheFrameHeightWithStrictBounds) {
    struct {
        Size frame;
        float scale;
    } cases[] = {
        {{1920, 1080}, 4.2667f}, {{2048, 769}, 4.2667f}, {{1280, 720}, 2.1333f},
        {{1024, 768}, 2.1333f},  {{480, 321}, 2.1333f},  {{480, 320}, 1.0f},
        {{320, 240}, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.width << "x" << c.frame.height);
        // Drops the view and scene of the previous row, so that each frame size gets a launch of
        // its own.
        Director::getInstance()->end();
        ASSERT_TRUE(launchOn(c.frame));
        EXPECT_NEAR(c.scale, Director::getInstance()->getContentScaleFactor(), 1e-4);
    }
}

TEST_F(Launch, ConfiguresTheHostsViewAtTheDesignResolution) {
    auto* director = Director::getInstance();
    // Starts from an interval the app does not use, so the 1/60 checked below can only come from
    // the launch.
    director->setAnimationInterval(0.5);
    ASSERT_TRUE(launchOn({1280, 720}));
    engine::GLView* view = director->getOpenGLView();
    ASSERT_NE(nullptr, view);
    EXPECT_EQ("host", view->getViewName());
    EXPECT_EQ(Size(1280, 720), view->getFrameSize());
    EXPECT_EQ(Size(480, 320), view->getDesignResolutionSize());
    EXPECT_EQ(engine::ResolutionPolicy::NoBorder, view->getResolutionPolicy());
    // NoBorder takes the larger of the two ratios: 1280/480 is 2.667 and 720/320 is 2.25, so 2.667
    // is used. The visible height is then 720/2.667 = 270 of the 320 design units, and the 50 cut
    // off are shared between top and bottom, which puts the origin at 25.
    EXPECT_NEAR(270, director->getVisibleSize().height, 0.01);
    EXPECT_NEAR(25, director->getVisibleOrigin().y, 0.01);
    EXPECT_DOUBLE_EQ(1.0 / 60.0, director->getAnimationInterval());

    const engine::GLContextAttrs attrs = engine::GLView::getGLContextAttrs();
    EXPECT_EQ((std::vector<int>{8, 8, 8, 8, 24, 8, 0}),
              (std::vector<int>{attrs.redBits, attrs.greenBits, attrs.blueBits, attrs.alphaBits,
                                attrs.depthBits, attrs.stencilBits, attrs.multisamplingCount}));
}

TEST_F(Launch, CreatesTheViewWhenTheHostHasNone) {
    // The default frame size is static, so it is put back before the first ASSERT; a failed launch
    // then cannot pass this size on to later tests.
    const Size before = engine::GLView::getDefaultFrameSize();
    engine::GLView::setDefaultFrameSize({1280, 720});
    const bool launched = launchWithoutView();
    engine::GLView::setDefaultFrameSize(before);
    ASSERT_TRUE(launched);
    engine::GLView* view = Director::getInstance()->getOpenGLView();
    ASSERT_NE(nullptr, view);
    // The name tells who made the view: launchOn passes "host", so this one was created by the
    // app.
    EXPECT_EQ("Wumble", view->getViewName());
    EXPECT_EQ(Size(1280, 720), view->getFrameSize());
    EXPECT_EQ(Size(480, 320), view->getDesignResolutionSize());
    EXPECT_NEAR(2.1333f, Director::getInstance()->getContentScaleFactor(), 1e-4);
    ASSERT_NE(nullptr, Director::getInstance()->getRunningScene());
    EXPECT_EQ(Size(480, 320), Director::getInstance()->getRunningScene()->getContentSize());
}

TEST_F(Launch, RegistersBothSignInPlatformsAndTheSmsKitWithTheBuildSettings) {
    ASSERT_TRUE(launchOn({1280, 720}));
    using Settings = std::vector<std::pair<std::string, std::string>>;
    const sharesdk::Registration& registration = sharesdk::ShareSdk::registration();
    ASSERT_TRUE(registration.registered);
    EXPECT_EQ(settings::kMobAppKey, registration.appKey);
    EXPECT_EQ(settings::kMobAppSecret, registration.appSecret);
    // The platforms are checked by position, and each one's settings as an ordered list of pairs,
    // so a change of order in the registration fails here too.
    ASSERT_EQ(2u, registration.platforms.size());
    EXPECT_EQ("22", registration.platforms[0].platformType);
    EXPECT_EQ(
        (Settings{{"AppId", settings::kWeChatAppId}, {"AppSecret", settings::kWeChatAppSecret}}),
        registration.platforms[0].settings);
    EXPECT_EQ("1", registration.platforms[1].platformType);
    EXPECT_EQ((Settings{{"AppKey", settings::kWeiboAppKey},
                        {"AppSecret", settings::kWeiboAppSecret},
                        {"RedirectUrl", settings::kWeiboRedirectUrl},
                        {"ShareByAppClient", "true"},
                        {"Enable", "true"}}),
              registration.platforms[1].settings);

    const smssdk::Initialisation& sms = smssdk::SmsSdk::initialisation();
    ASSERT_TRUE(sms.initialised);
    EXPECT_EQ(settings::kMobAppKey, sms.appKey);
    EXPECT_EQ(settings::kMobAppSecret, sms.appSecret);
    EXPECT_FALSE(sms.readContacts);

    // SetUp emptied the log buffer, so this looks at everything logged since then, the launch
    // included.
    for (const char* secret :
         {settings::kMobAppSecret, settings::kWeChatAppSecret, settings::kWeiboAppSecret}) {
        EXPECT_FALSE(engine::LogBuffer::contains(secret));
    }
}

TEST_F(Launch, AppendsTheShaderFolderAndTheWritableDirectoryToTheSearchPaths) {
    // A known first entry shows that the launch appends to the list and does not replace it.
    // TearDown restores the real paths.
    engine::FileUtils::getInstance()->setSearchPaths({"first/"});
    ASSERT_TRUE(launchOn({1280, 720}));
    EXPECT_EQ((std::vector<std::string>{"first/", "shader", writeFilePath()}),
              engine::FileUtils::getInstance()->getSearchPaths());
}

// A download a kill left unrecorded is gone after the next start; a recorded one stays.
TEST_F(Launch, TheStartSweepsUnrecordedDownloadsAway) {
    namespace fs = std::filesystem;
    const std::string unrecorded = "feedbeef-0000-4000-8000-000000000001.mp3";
    const std::string recorded = "feedbeef-0000-4000-8000-000000000002.mp3";
    // The sweep spares files younger than a minute, so both files are dated five minutes back and
    // differ only in having a record.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    for (const std::string& name : {unrecorded, recorded}) {
        // The unnamed stream is closed at the end of this statement, so no late write can touch
        // the time set on the next line.
        std::ofstream(fullFilePath(name)) << "audio";
        fs::last_write_time(fullFilePath(name), old);
    }
    DataFileInfo record;
    record.fileId = "feedbeef-0000-4000-8000-000000000002";
    record.sourceUrl = "http://files.test/kept.mp3";
    record.fileName = recorded;
    ASSERT_TRUE(DataTableFile::instance()->insert(record));

    ASSERT_TRUE(launchOn({1280, 720}));
    EXPECT_FALSE(fs::exists(fullFilePath(unrecorded)));
    EXPECT_TRUE(fs::exists(fullFilePath(recorded)));
    // The fixture clears the user table only, so the test removes its own file record.
    DataTableFile::instance()->remove(record);
}

// Only a row that is both activated and has a user id opens the update scene. The row with an
// empty id shows that the activation flag alone is not enough.
TEST_F(Launch, TheFirstSceneIsTheLoginSceneUnlessSomebodyIsSignedIn) {
    struct {
        const char* what;
        const char* userId;  // null: no row
        bool activation;
        bool expectUpdateScene;
    } cases[] = {
        {"empty table", nullptr, false, false},
        {"a stored user who signed out", "u-1", false, false},
        {"a signed-in row without a user id", "", true, false},
        {"a signed-in user", "u-2", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs the fixture's steps by hand, so each row starts with an empty user table and no
        // running scene.
        TearDown();
        SetUp();
        if (c.userId != nullptr) {
            signIn(c.userId, c.activation);
        }
        // The login check and the launch must agree, so isLogined is asked about the same row
        // before the app starts.
        EXPECT_EQ(c.expectUpdateScene, LoginScene::isLogined());
        ASSERT_TRUE(launchOn({1280, 720}));
        engine::Scene* scene = Director::getInstance()->getRunningScene();
        ASSERT_NE(nullptr, scene);
        // The two casts expect opposite results, so exactly one of the two scene types must be
        // running.
        EXPECT_EQ(c.expectUpdateScene, dynamic_cast<WumbleUpdateScene*>(scene) != nullptr);
        EXPECT_EQ(!c.expectUpdateScene, dynamic_cast<LoginScene*>(scene) != nullptr);
        EXPECT_EQ(scene, BaseScene::activityScene());
    }
}

TEST_F(Launch, TheBackgroundStopsFramesAndTheForegroundStartsThemAgain) {
    ASSERT_TRUE(launchOn({1280, 720}));
    auto* director = Director::getInstance();
    engine::Scene* scene = director->getRunningScene();
    // An action and a schedule both advance with frames, so together they show whether the scene
    // is really standing still.
    scene->runAction(engine::ScaleTo::create(0.1f, 2));
    int updates = 0;
    scene->schedule([&](float) { ++updates; }, 0, "count");

    m_app.applicationDidEnterBackground();
    const double before = director->getTotalTime();
    // Thirty frames would be half a second, well past the end of the 0.1 second action, if the
    // director were still running.
    director->runFrames(30);
    EXPECT_EQ(before, director->getTotalTime());
    EXPECT_EQ(0, updates);
    EXPECT_FLOAT_EQ(1, scene->getScale());
    EXPECT_EQ(scene, director->getRunningScene());

    m_app.applicationWillEnterForeground();
    // Six frames of 1/60 second make 0.1 second, just enough to finish the scaling. The schedule
    // has interval 0 and so runs once a frame, six times. The time spent in the background counts
    // for neither.
    director->runFrames(6);
    EXPECT_EQ(6, updates);
    EXPECT_FLOAT_EQ(2, scene->getScale());
}

TEST_F(Launch, TheEntryIsTheProcesssApplication) {
    // No launch is needed: constructing the fixture's AppDelegate is enough to make it the
    // application instance.
    EXPECT_EQ(&m_app, engine::Application::getInstance());
}

}  // namespace

namespace {

// The launched app reacts to a rejected token by showing the login scene again.
TEST_F(Launch, ARejectedTokenBringsTheSignedInUserBackToTheLoginScene) {
    // The host stands in for the device and the network, so the rejected reply can be scripted and
    // no real request leaves the test.
    auto testHost = std::make_shared<host::TestHost>();
    host::installHost(testHost);
    Http::setServiceBaseUrl("http://service.test");
    Http::registerHostCallbacks();
    signIn("u-3", true);
    ASSERT_TRUE(launchOn({1280, 720}));
    ASSERT_NE(nullptr,
              dynamic_cast<WumbleUpdateScene*>(Director::getInstance()->getRunningScene()));

    const std::string url = "http://service.test/api/card/app/list.do";
    // The transfer itself succeeds; it is the JWT code in the body that marks the token as
    // rejected.
    testHost->answerRequest(url, {true, R"({"success":false,"code":"JWT_ERROR_AUTHORIZATION"})"});
    Http::Parameters parameters{{"cardType", "ABC"}};
    Http::Post(url, &parameters, nullptr, nullptr, true);
    // The order of the waits follows the reply: first the host delivers it, then the worker
    // threads handle it, then frames on the main thread let the scene change take effect. Checking
    // earlier could still find the update scene.
    testHost->waitIdle();
    net::WorkerThreads::waitUntilIdle();
    Director::getInstance()->runFrames(2);

    EXPECT_NE(nullptr, dynamic_cast<LoginScene*>(Director::getInstance()->getRunningScene()));
    // The sign-in must be gone as well as the scene, or the next launch would open the update
    // scene again.
    EXPECT_FALSE(LoginScene::isLogined());
    // The installed host is shared by the process, so it is taken out before the next test.
    host::installHost(nullptr);
}

}  // namespace

namespace {

TEST_F(Launch, HandsTheHostEveryCallbackItReportsThrough) {
    const host::NativeMethod reports[] = {host::natives::kNetStateChange, host::natives::kScanCard,
                                          host::natives::kHttpResponse};
    // Registrations can remain from earlier tests, so they are removed first; what is found after
    // the launch was then registered by it.
    for (const auto& report : reports) {
        host::unregisterNative(report.className, report.name);
    }
    ASSERT_TRUE(launchOn({1280, 720}));
    for (const auto& report : reports) {
        EXPECT_TRUE(host::isNativeRegistered(report.className, report.name)) << report.name;
    }
}

}  // namespace

namespace {

// The launched app's routes open the scenes above the lower libraries: the login scene, a
// card's page in its web module and the personal centre dialog.
TEST_F(Launch, InstallsTheRoutesToTheLoginSceneACardsPageAndThePersonalCentre) {
    ASSERT_TRUE(launchOn({1280, 720}));
    ASSERT_NE(nullptr, AppRoutes::installed());
    AppRoutes& routes = AppRoutes::current();
    auto* director = Director::getInstance();

    // Takes the first known group, so the test follows the list and does not fix a name of its
    // own.
    const std::string group = DataCardBatchInfo::s_batchIdList.front();
    ASSERT_TRUE(routes.openCardPage(group, true, "card-1"));
    // The new scene becomes the running one only with the next frame; the same holds for the other
    // routes below.
    director->runFrames(1);
    auto* page = dynamic_cast<WebViewScene*>(director->getRunningScene());
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(group, page->getBatchId());
    // a group without a web module opens no page and leaves the scene as it is
    EXPECT_FALSE(routes.openCardPage("no-such-group", false, "card-1"));
    director->runFrames(1);
    // The same pointer as before shows that the failed route did not even rebuild the page.
    EXPECT_EQ(page, director->getRunningScene());

    routes.openLoginScene();
    director->runFrames(1);
    EXPECT_NE(nullptr, dynamic_cast<LoginScene*>(director->getRunningScene()));

    // the dialog is drawn from the sheet its owner loads
    engine::FileUtils::getInstance()->addSearchPath(assetgen::kAppAssetsDir, true);
    TexturePacker::Dialog::addSpriteFramesToCache();
    // Reaches the dialog in two ways, through the route itself and through PersonalCenter::create,
    // and both must give the same type.
    EXPECT_NE(nullptr, dynamic_cast<DialogPersonalCenterLayer*>(routes.createPersonalCenter()));
    EXPECT_NE(nullptr, dynamic_cast<DialogPersonalCenterLayer*>(PersonalCenter::create()));
    TexturePacker::Dialog::removeSpriteFramesFromCache();
}

}  // namespace
