#include "home/MainScene.h"

MainScene* MainScene::create() {
    auto* scene = new MainScene();
    return engine::finishCreate(scene, scene->init());
}

bool MainScene::init() {
    return BaseScene::init();
}
