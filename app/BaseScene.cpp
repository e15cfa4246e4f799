#include "app/BaseScene.h"

#include "app/TouchAnswer.h"

std::atomic<BaseScene*> BaseScene::sm_activityScene{nullptr};
std::mutex BaseScene::sm_activityMutex;

BaseScene* BaseScene::activityScene() {
    return sm_activityScene.load();
}

void BaseScene::refreshActivityScene(const DataFileInfo& file) {
    std::lock_guard<std::mutex> lock(sm_activityMutex);
    if (BaseScene* scene = sm_activityScene.load()) {
        scene->refreshSource(file);
    }
}

BaseScene::~BaseScene() {
    // a scene that goes while still the activity scene (its subclass failed to
    // initialise, or the app is ending) must not be told of later files
    std::lock_guard<std::mutex> lock(sm_activityMutex);
    BaseScene* self = this;
    sm_activityScene.compare_exchange_strong(self, nullptr);
}

bool BaseScene::init() {
    if (!engine::Scene::init()) {
        return false;
    }
    clearTouchAnswer();
    std::lock_guard<std::mutex> lock(sm_activityMutex);
    sm_activityScene.store(this);
    return true;
}

void BaseScene::refreshSource(const DataFileInfo&) {}
