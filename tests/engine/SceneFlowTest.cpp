/*
 * Runs scenes through the director frame by frame and compares the order of their life-cycle
 * events with an expected list. A scene appends its init, enter, exit and release to a vector held
 * by the fixture, so one comparison covers both what happened and when. A test creates scenes,
 * hands them to the director, steps frames and then reads the journal. The last test leaves scenes
 * aside and watches the director's clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/Director.h"
#include "engine/nodes/Scene.h"

namespace {

// Writes what happens to it into a shared journal.
class JournalScene : public engine::Scene {
public:
    static JournalScene* create(std::string name, std::vector<std::string>* journal) {
        // The constructor sets the journal pointer, which init already writes through before
        // finishCreate is called.
        auto* scene = new JournalScene(std::move(name), journal);
        return engine::finishCreate(scene, scene->init());
    }
    ~JournalScene() override { m_journal->push_back(m_name + " released"); }

    bool init() override {
        m_journal->push_back(m_name + " init");
        return engine::Scene::init();
    }
    void onEnter() override {
        // The base goes first on entering and last on leaving, so both journal lines fall between
        // the base's own enter and exit.
        engine::Scene::onEnter();
        m_journal->push_back(m_name + " enter");
    }
    void onExit() override {
        m_journal->push_back(m_name + " exit");
        engine::Scene::onExit();
    }

private:
    JournalScene(std::string name, std::vector<std::string>* journal)
        : m_name(std::move(name)), m_journal(journal) {}

    std::string m_name;
    std::vector<std::string>* m_journal;
};

class SceneFlow : public enginetest::EngineTest {
protected:
    // outlives the scenes, which the fixture's tear-down lets go
    std::vector<std::string> m_events;
};

TEST_F(SceneFlow, TheFirstSceneRunsAtOnceAtTheDesignSize) {
    JournalScene* first = JournalScene::create("first", &m_events);
    m_director->runWithScene(first);
    EXPECT_EQ(first, m_director->getRunningScene());
    // No frame has run yet, so runWithScene itself must have entered the scene.
    EXPECT_TRUE(first->isRunning());
    EXPECT_EQ(engine::Size(480, 320), first->getContentSize());
    m_director->runFrames(2);
    EXPECT_EQ((std::vector<std::string>{"first init", "first enter"}), m_events);
}

TEST_F(SceneFlow, TheNewSceneIsInitialisedBeforeTheOldOneIsReleased) {
    m_director->runWithScene(JournalScene::create("old", &m_events));
    m_director->runFrames(1);
    JournalScene* next = JournalScene::create("new", &m_events);
    m_director->replaceScene(next);
    // the switch waits for the end of the frame
    EXPECT_NE(next, m_director->getRunningScene());
    EXPECT_FALSE(next->isRunning());
    m_director->runFrames(1);
    EXPECT_EQ(next, m_director->getRunningScene());
    // "new init" comes from create, before the switch; in the frame the old scene exits, the new
    // one enters, and only then is the old one released.
    EXPECT_EQ((std::vector<std::string>{"old init", "old enter", "new init", "old exit",
                                        "new enter", "old released"}),
              m_events);
}

TEST_F(SceneFlow, ASceneReplacedBeforeItRanNeverEnters) {
    m_director->runWithScene(JournalScene::create("a", &m_events));
    m_director->runFrames(1);
    m_director->replaceScene(JournalScene::create("b", &m_events));
    JournalScene* c = JournalScene::create("c", &m_events);
    m_director->replaceScene(c);
    m_director->runFrames(1);
    EXPECT_EQ(c, m_director->getRunningScene());
    // b was initialised by create but displaced by c within the same frame, so it has neither an
    // enter nor an exit line, just its release after a's.
    EXPECT_EQ((std::vector<std::string>{"a init", "a enter", "b init", "c init", "a exit",
                                        "c enter", "a released", "b released"}),
              m_events);
}

TEST_F(SceneFlow, ReplacingTheRunningSceneWithItselfChangesNothing) {
    JournalScene* scene = JournalScene::create("only", &m_events);
    m_director->runWithScene(scene);
    m_director->replaceScene(scene);
    m_director->runFrames(2);
    EXPECT_EQ(scene, m_director->getRunningScene());
    EXPECT_TRUE(scene->isRunning());
    EXPECT_EQ((std::vector<std::string>{"only init", "only enter"}), m_events);
}

TEST_F(SceneFlow, EndLetsTheScenesGoAtOnce) {
    m_director->runWithScene(JournalScene::create("running", &m_events));
    m_director->replaceScene(JournalScene::create("waiting", &m_events));
    m_director->end();
    EXPECT_EQ(nullptr, m_director->getRunningScene());
    EXPECT_EQ(nullptr, m_director->getOpenGLView());
    // The waiting scene never entered, so it is released without an exit line, after the running
    // one.
    EXPECT_EQ((std::vector<std::string>{"running init", "running enter", "waiting init",
                                        "running exit", "running released", "waiting released"}),
              m_events);
}

TEST_F(SceneFlow, AReplacementHandedOverFromAnotherThreadRunsOnTheNextFrames) {
    m_director->runWithScene(JournalScene::create("first", &m_events));
    std::thread worker([&] {
        // Only the queueing happens on the worker; the second scene is created inside the
        // function, when runFrames runs it.
        m_director->getScheduler()->performFunctionInMainThread(
            [&] { m_director->replaceScene(JournalScene::create("second", &m_events)); });
    });
    worker.join();
    m_director->runFrames(1);
    // One frame runs the function and makes the switch: first init, first enter, second init,
    // first exit, second enter, first released. The assertion guards the two indexes below.
    ASSERT_EQ(6u, m_events.size());
    EXPECT_EQ("second enter", m_events[4]);
    EXPECT_EQ("first released", m_events[5]);
}

TEST_F(SceneFlow, FramesStopWhileAnimationIsStopped) {
    const double before = m_director->getTotalTime();
    m_director->stopAnimation();
    m_director->advance(1.0);
    m_director->runFrames(10);
    EXPECT_EQ(before, m_director->getTotalTime());
    m_director->startAnimation();
    m_director->runFrames(6);
    // Six frames of 1/60 s make 0.1 s; the tolerance covers the rounding of the sums.
    EXPECT_NEAR(before + 0.1, m_director->getTotalTime(), 1e-9);
}

}  // namespace
