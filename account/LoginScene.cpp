#include "account/LoginScene.h"

#include "store/DataTableUser.h"

LoginScene* LoginScene::create() {
    auto* scene = new LoginScene();
    return engine::finishCreate(scene, scene->init());
}

LoginScene* LoginScene::CreateScene() {
    return create();
}

bool LoginScene::isLogined() {
    return !DataTableUser::instance()->getActivation().userId.empty();
}

bool LoginScene::init() {
    return BaseScene::init();
}
