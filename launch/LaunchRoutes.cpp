/*
 * Carries out each route by calling the account or web module class behind it, replacing the
 * running scene where a screen is to open.
 */
#include "launch/LaunchRoutes.h"

#include "account/DialogPersonalCenterLayer.h"
#include "account/LoginScene.h"
#include "engine/core/Director.h"
#include "webmodule/WebViewScene.h"

void LaunchRoutes::openLoginScene() {
    if (engine::Scene* scene = LoginScene::CreateScene()) {
        engine::Director::getInstance()->replaceScene(scene);
    }
}

bool LaunchRoutes::openCardPage(const std::string& dir, bool portrait, const std::string& cardId) {
    engine::Scene* page = WebViewScene::createWithDir(dir, portrait, cardId);
    // On false the running scene is untouched, so the caller can tell that no page opened.
    if (page == nullptr) {
        return false;
    }
    engine::Director::getInstance()->replaceScene(page);
    return true;
}

PersonalCenter* LaunchRoutes::createPersonalCenter() {
    return DialogPersonalCenterLayer::create();
}

void LaunchRoutes::stopWebModuleAudio() {
    WebViewScene::_stopAllAudio();
}
