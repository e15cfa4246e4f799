#include "cardgame/WumbleUpdateScene.h"

WumbleUpdateScene* WumbleUpdateScene::create() {
    auto* scene = new WumbleUpdateScene();
    return engine::finishCreate(scene, scene->init());
}

bool WumbleUpdateScene::init() {
    return BaseScene::init();
}
