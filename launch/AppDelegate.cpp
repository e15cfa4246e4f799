/*
 * Brings the application up: it registers the share and SMS kits, prepares the view, installs the
 * hooks through which lower libraries reach the web module, personal centre and login screens, and
 * then opens the first scene. The view settings come before any scene because scenes are laid out
 * in the design resolution and load artwork against the content scale factor. The hooks are static
 * setters on other classes, so they have to be filled before the first scene runs. Going to the
 * background and returning only stops and restarts the director's animation.
 */
#include "launch/AppDelegate.h"

#include <algorithm>

#include "account/DialogPersonalCenterLayer.h"
#include "account/LoginScene.h"
#include "app/Helpers.h"
#include "bridge/HostCallbacks.h"
#include "cardgame/WumbleCardListScrollView.h"
#include "cardgame/WumbleMainScene.h"
#include "cardgame/WumbleUpdateScene.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/Log.h"
#include "engine/core/Value.h"
#include "webmodule/WebViewScene.h"
#include "kits/ShareSdk.h"
#include "kits/SmsSdk.h"
#include "net/DownloadSweep.h"
#include "net/Http.h"
#include "settings/Settings.h"

namespace {

struct ResolutionSize {
    float width;
    float height;
};

// artwork sets: for frames up to 320 high, up to 768 high, and above
constexpr ResolutionSize kSmallResolution{480, 320};
constexpr ResolutionSize kMediumResolution{1024, 768};
constexpr ResolutionSize kLargeResolution{2048, 1536};

// ShareSDK's platform type numbers
constexpr const char* kWeChatPlatform = "22";
constexpr const char* kSinaWeiboPlatform = "1";

// Takes the smaller of the two ratios. For the medium set, 1024/480 is about 2.13 and 768/320 is
// 2.4, so the result is about 2.13; the small set gives exactly 1.
float scaleOver(const ResolutionSize& resolution) {
    return std::min(resolution.width / AppDelegate::kDesignWidth,
                    resolution.height / AppDelegate::kDesignHeight);
}

// Builds a two-level dictionary: platform number first, then option name. Every value is a string,
// the switches included, which is why they read "true" rather than a boolean.
engine::Dictionary* platformConfig() {
    auto text = [](const char* value) { return engine::String::create(value); };

    auto* weChat = engine::Dictionary::create();
    weChat->setObject(text(settings::kWeChatAppId), "AppId");
    weChat->setObject(text(settings::kWeChatAppSecret), "AppSecret");

    auto* sinaWeibo = engine::Dictionary::create();
    sinaWeibo->setObject(text(settings::kWeiboAppKey), "AppKey");
    sinaWeibo->setObject(text(settings::kWeiboAppSecret), "AppSecret");
    sinaWeibo->setObject(text(settings::kWeiboRedirectUrl), "RedirectUrl");
    sinaWeibo->setObject(text("true"), "ShareByAppClient");
    sinaWeibo->setObject(text("true"), "Enable");

    auto* config = engine::Dictionary::create();
    config->setObject(weChat, kWeChatPlatform);
    config->setObject(sinaWeibo, kSinaWeiboPlatform);
    return config;
}

// A signed-in user starts at the update scene rather than at a menu. The result can be null, which
// the caller checks.
engine::Scene* firstScene() {
    if (LoginScene::isLogined()) {
        return WumbleUpdateScene::create();
    }
    return LoginScene::CreateScene();
}

}  // namespace

// The limits are exclusive: a frame exactly 768 high still uses the medium set. A height of 720
// gives about 2.13, while 1080 passes 768 and gives 2048/480, about 4.27.
float AppDelegate::contentScaleForFrameHeight(float frameHeight) {
    if (frameHeight > kMediumResolution.height) {
        return scaleOver(kLargeResolution);
    }
    if (frameHeight > kSmallResolution.height) {
        return scaleOver(kMediumResolution);
    }
    return scaleOver(kSmallResolution);
}

// Has to run before applicationDidFinishLaunching, which may create the view that these attributes
// are meant for.
void AppDelegate::initGLContextAttrs() {
    engine::GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    attrs.multisamplingCount = 0;
    engine::GLView::setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching() {
    sharesdk::ShareSdk::registerAppAndSetPlatformConfig(settings::kMobAppKey,
                                                        settings::kMobAppSecret, platformConfig());
    smssdk::SmsSdk::init(settings::kMobAppKey, settings::kMobAppSecret, false);

    auto* director = engine::Director::getInstance();
    engine::GLView* view = director->getOpenGLView();
    // A host may have installed its own view already, as PhoneApp::start does; that one is kept
    // and only configured below.
    if (view == nullptr) {
        view = engine::GLView::create("Wumble");
        director->setOpenGLView(view);
    }
    director->setAnimationInterval(1.0 / 60.0);
    if (view != nullptr) {
        view->setDesignResolutionSize(kDesignWidth, kDesignHeight,
                                      engine::ResolutionPolicy::NoBorder);
        // The scale follows the real frame height in pixels, not the design height, which is the
        // same on every device.
        director->setContentScaleFactor(contentScaleForFrameHeight(view->getFrameSize().height));
    } else {
        engine::log(engine::LogPriority::Error, "main", "------>no view to draw in");
    }

    auto* files = engine::FileUtils::getInstance();
    files->addSearchPath("shader");
    files->addSearchPath(writeFilePath());
    // before any download starts: what an interrupted one left is nobody's
    DownloadSweep::run();

    // the host may report devices, connectivity and answers from now on
    hostcallbacks::registerAll();
    Http::registerHostCallbacks();

    // a card's audio silences the web modules first
    WumbleMainScene::setWebAudioStopper(&WebViewScene::_stopAllAudio);
    // a card of the card list opens its page in the group's web module
    WumbleCardListScrollView::setCardPageCreator(
        [](const std::string& dir, bool portrait, const std::string& cardId) -> engine::Scene* {
            return WebViewScene::createWithDir(dir, portrait, cardId);
        });

    // the card game's home shows the personal centre without depending on the account module
    PersonalCenter::setCreator(
        []() -> PersonalCenter* { return DialogPersonalCenterLayer::create(); });

    // a rejected token brings the user back to sign-in
    Http::setLoginSceneCreator([] { return LoginScene::CreateScene(); });

    // Kept last, since a running scene may use any of the hooks, callbacks and search paths set
    // above. Without a scene the launch is only logged as failed and still answers true.
    if (engine::Scene* scene = firstScene()) {
        director->runWithScene(scene);
    } else {
        engine::log(engine::LogPriority::Error, "main", "------>the first scene failed to open");
    }
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    engine::Director::getInstance()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
    engine::Director::getInstance()->startAnimation();
}
