/*
 * Checks which scene BaseScene reports as the activity scene while scenes are created, replaced,
 * dropped and ended. A successful or failing init goes through BaseScene first, a later scene
 * takes the place over, and a scene that goes must give it up only if it still holds it. Releases
 * happen as the director runs frames, so the tests run frames before they look.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "app/BaseScene.h"
#include "app/TouchAnswer.h"
#include "engine/ui/Button.h"

namespace {

// Notes whether it is still the activity scene as its own destructor starts: a worker
// could then reach refreshSource of a scene that is half gone.
class PlainScene : public BaseScene {
public:
    // Static because the scene is already destroyed when the count is read; a test sets it back to
    // 0 before each case.
    static inline int s_stillActiveInDestructor = 0;

    static PlainScene* create(bool initSucceeds = true) {
        auto* scene = new PlainScene(initSucceeds);
        return engine::finishCreate(scene, scene->init());
    }
    ~PlainScene() override {
        // This destructor runs before the one of BaseScene, so a scene that was cleared only in
        // the base destructor would be counted here.
        if (BaseScene::activityScene() == this) {
            ++s_stillActiveInDestructor;
        }
    }
    // The base init runs first, so a scene told to fail has already been through it. With the
    // operands swapped, the failing case would never reach the base class.
    bool init() override { return BaseScene::init() && m_initSucceeds; }

private:
    explicit PlainScene(bool initSucceeds) : m_initSucceeds(initSucceeds) {}
    bool m_initSucceeds;
};

class ActivityScene : public apptest::AppTest {
protected:
    void SetUp() override {
        // nothing from an earlier test may still count as the activity scene
        ASSERT_EQ(nullptr, BaseScene::activityScene());
        AppTest::SetUp();
    }
};

TEST_F(ActivityScene, EachInitMakesItsSceneTheActivitySceneAndClearsTheRegistry) {
    engine::Button* button = engine::Button::create();
    touchAnswer(
        button, [](engine::Ref*) {}, 1.2f, 1.0f);
    // Shows that the registry really held something, otherwise finding it empty after init would
    // prove nothing.
    ASSERT_EQ(1u, s_ButtonEventCache.size());

    PlainScene* first = PlainScene::create();
    EXPECT_EQ(first, BaseScene::activityScene());
    EXPECT_TRUE(s_ButtonEventCache.empty());
    m_director->replaceScene(first);
    PlainScene* second = PlainScene::create();
    EXPECT_EQ(second, BaseScene::activityScene());
    m_director->replaceScene(second);
    m_director->runFrames(2);
    EXPECT_EQ(second, m_director->getRunningScene());
    EXPECT_EQ(second, BaseScene::activityScene());
}

TEST_F(ActivityScene, ReplacingTheActivitySceneKeepsTheNewOne) {
    PlainScene* first = PlainScene::create();
    m_director->replaceScene(first);
    m_director->runFrames(1);
    // The second scene takes the place while the first is still running. If the first cleared it
    // on its way out without checking who holds it, the second would be forgotten.
    PlainScene* second = PlainScene::create();
    m_director->replaceScene(second);
    m_director->runFrames(1);  // the first is released here
    EXPECT_EQ(second, BaseScene::activityScene());
}

TEST_F(ActivityScene, ASceneThatGoesWhileItIsTheActivitySceneIsForgotten) {
    // A weak pointer lets the test see the scene go without keeping it alive.
    engine::WeakPtr<PlainScene> scene(PlainScene::create());
    EXPECT_EQ(scene.get(), BaseScene::activityScene());
    m_director->runFrames(1);  // never run: the pool lets it go
    EXPECT_TRUE(scene.expired());
    EXPECT_EQ(nullptr, BaseScene::activityScene());
    // a subclass whose own init fails leaves no activity scene behind either
    EXPECT_EQ(nullptr, PlainScene::create(false));
    EXPECT_EQ(nullptr, BaseScene::activityScene());
}

TEST_F(ActivityScene, AGoingSceneStopsBeingTheActivitySceneBeforeItsOwnDestructor) {
    struct {
        const char* what;
        void (*letGo)(engine::Director*);
    } cases[] = {
        {"the app ends",
         [](engine::Director* director) {
             director->replaceScene(PlainScene::create());
             director->runFrames(1);
             director->end();
         }},
        {"its init fails",
         [](engine::Director*) { EXPECT_EQ(nullptr, PlainScene::create(false)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlainScene::s_stillActiveInDestructor = 0;
        c.letGo(m_director);
        // Gives a release that is still waiting in the pool a frame to happen before the results
        // are read.
        m_director->runFrames(1);
        EXPECT_EQ(nullptr, BaseScene::activityScene());
        EXPECT_EQ(0, PlainScene::s_stillActiveInDestructor);
    }
}

}  // namespace
