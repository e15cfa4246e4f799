#include "cardgame/WumbleCardListScene.h"

WumbleCardListScene* WumbleCardListScene::createScene(const std::string& batchId) {
    WumbleCardListScene* scene = create();
    if (scene == nullptr || !scene->initWithGroupId(batchId)) {
        return nullptr;  // create() gave it to the autorelease pool
    }
    return scene;
}

WumbleCardListScene* WumbleCardListScene::create() {
    auto* scene = new WumbleCardListScene();
    return engine::finishCreate(scene, scene->init());
}

bool WumbleCardListScene::init() {
    return BaseScene::init();
}

bool WumbleCardListScene::initWithGroupId(const std::string& groupId) {
    m_groupId = groupId;
    return true;
}
