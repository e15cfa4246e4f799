// Main thread only, but for stopWebModuleAudio, which calls the test's function on the
// calling thread (give it before any thread may call).
#pragma once

#include <functional>
#include <string>

#include "app/AppRoutes.h"
#include "engine/core/Director.h"

namespace testsupport {

// The app's routes in a test, installed while it lives (the routes installed before come back
// when it goes). Each route does what the test gives it, and nothing when given nothing; the
// scene routes replace the running scene with what the test's function makes.
class FakeAppRoutes final : public AppRoutes {
public:
    FakeAppRoutes() : m_previous(AppRoutes::installed()) { AppRoutes::install(this); }
    ~FakeAppRoutes() override { AppRoutes::install(m_previous); }
    FakeAppRoutes(const FakeAppRoutes&) = delete;
    FakeAppRoutes& operator=(const FakeAppRoutes&) = delete;

    std::function<engine::Scene*()> loginScene;
    std::function<engine::Scene*(const std::string& dir, bool portrait, const std::string& cardId)>
        cardPage;
    std::function<PersonalCenter*()> personalCenter;
    std::function<void()> webModuleAudioStopped;

    void openLoginScene() override { replaceWith(loginScene ? loginScene() : nullptr); }
    bool openCardPage(const std::string& dir, bool portrait, const std::string& cardId) override {
        return replaceWith(cardPage ? cardPage(dir, portrait, cardId) : nullptr);
    }
    PersonalCenter* createPersonalCenter() override {
        return personalCenter ? personalCenter() : nullptr;
    }
    void stopWebModuleAudio() override {
        if (webModuleAudioStopped) {
            webModuleAudioStopped();
        }
    }

private:
    static bool replaceWith(engine::Scene* scene) {
        if (scene == nullptr) {
            return false;
        }
        engine::Director::getInstance()->replaceScene(scene);
        return true;
    }

    AppRoutes* m_previous;
};

}  // namespace testsupport
