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
    // for a scene let go without a cleanup (created, never run)
    forgetActivityScene();
}

void BaseScene::cleanup() {
    // before any subclass destructor runs: a worker telling this scene of a file is
    // waited for, and no later one reaches it
    forgetActivityScene();
    engine::Scene::cleanup();
}

void BaseScene::forgetActivityScene() {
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
