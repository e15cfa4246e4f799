/*
 * Runs actions on nodes by stepping the director a set number of frames, and checks their timing,
 * their order and what they keep alive. The fixture puts one node on a new scene and makes a frame
 * 10 ms long, so frame counts convert directly to time: 5 frames are 50 ms. The last tests watch
 * nodes through weak pointers, to see when the final reference goes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/ScaleTo.h"
#include "engine/actions/Sequence.h"
#include "engine/nodes/Node.h"

namespace {

using engine::CallFunc;
using engine::DelayTime;
using engine::Node;
using engine::ScaleTo;
using engine::Sequence;

// Frames of 10 ms, so that durations fall on frame boundaries.
class Actions : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The director is shared between tests; EngineTest::TearDown() puts the interval back to
        // 1/60 s.
        m_director->setAnimationInterval(0.01);
        m_node = Node::create();
        runNewScene()->addChild(m_node);
    }

    // Held alive through the scene and not by this pointer, so do not use it after a test has
    // removed the node.
    Node* m_node = nullptr;
};

TEST_F(Actions, ScaleToMovesEvenlyFromTheStartingScaleAndEnds) {
    m_node->setScale(1);
    m_node->runAction(ScaleTo::create(0.1f, 2));
    // Halfway through the 100 ms: 1 + (2 - 1) * 50 / 100 = 1.5.
    m_director->runFrames(5);
    EXPECT_NEAR(1.5f, m_node->getScale(), 1e-4);
    m_director->runFrames(5);
    EXPECT_FLOAT_EQ(2, m_node->getScaleX());
    EXPECT_FLOAT_EQ(2, m_node->getScaleY());
    EXPECT_EQ(0u, m_node->getNumberOfRunningActions());
}

TEST_F(Actions, ASequenceCallsItsFunctionOnceWhenTheActionsBeforeItAreDone) {
    int calls = 0;
    m_node->runAction(
        Sequence::create({ScaleTo::create(0.05f, 3), CallFunc::create([&] { ++calls; })}));
    // 40 of the 50 ms have passed. The fifth frame completes the scale and calls the function
    // within that same frame.
    m_director->runFrames(4);
    EXPECT_EQ(0, calls);
    m_director->runFrames(1);
    EXPECT_EQ(1, calls);
    EXPECT_FLOAT_EQ(3, m_node->getScale());
    m_director->runFrames(10);
    EXPECT_EQ(1, calls);
    EXPECT_EQ(0u, m_node->getNumberOfRunningActions());
}

TEST_F(Actions, SequencesRunTheirPartsInTurnAtTheirTimes) {
    std::vector<std::string> calls;
    m_node->runAction(Sequence::create(
        {CallFunc::create([&] { calls.push_back("start"); }), DelayTime::create(0.03f),
         CallFunc::create([&] { calls.push_back("after 30"); }), DelayTime::create(0.02f),
         CallFunc::create([&] { calls.push_back("after 50"); })}));
    // The first function takes no time and runs in frame 1, and that frame already counts towards
    // the delay. So the 30 ms are over after frame 3 and the 50 ms after frame 5, with nothing new
    // in frame 4.
    m_director->runFrames(1);
    EXPECT_EQ((std::vector<std::string>{"start"}), calls);
    m_director->runFrames(2);
    EXPECT_EQ((std::vector<std::string>{"start", "after 30"}), calls);
    m_director->runFrames(1);
    EXPECT_EQ(2u, calls.size());
    m_director->runFrames(1);
    EXPECT_EQ((std::vector<std::string>{"start", "after 30", "after 50"}), calls);
}

TEST_F(Actions, AFunctionThatStopsEveryActionOfItsNodeEndsItsOwnSequence) {
    int after = 0;
    m_node->runAction(ScaleTo::create(1, 5));
    // The stop comes from inside the running sequence, which has to survive its own removal and
    // must not go on to its second function.
    m_node->runAction(Sequence::create(
        {CallFunc::create([&] { m_node->stopAllActions(); }), CallFunc::create([&] { ++after; })}));
    m_director->runFrames(3);
    EXPECT_EQ(0, after);
    EXPECT_EQ(0u, m_node->getNumberOfRunningActions());
    // At most 30 ms of the 1 s scale can have run, which gives 1 + 4 * 0.03 = 1.12 at the highest.
    EXPECT_LT(m_node->getScale(), 5);
}

TEST_F(Actions, ActionsWaitWhileTheirNodeIsOffTheStage) {
    Node* loose = Node::create();
    // The test holds its own reference while the node has no parent, and gives it back with
    // release() at the end.
    loose->retain();
    loose->runAction(ScaleTo::create(0.02f, 2));
    // 50 ms would be more than enough for a 20 ms action, yet the scale stays at 1 until the node
    // is added.
    m_director->runFrames(5);
    EXPECT_FLOAT_EQ(1, loose->getScale());
    m_node->addChild(loose);
    m_director->runFrames(2);
    EXPECT_FLOAT_EQ(2, loose->getScale());
    loose->release();
}

TEST_F(Actions, RemovingANodeStopsItsActionsAndLetsItGo) {
    int calls = 0;
    engine::WeakPtr<Node> node(m_node);
    m_node->runAction(
        Sequence::create({DelayTime::create(0.05f), CallFunc::create([&] { ++calls; })}));
    m_director->runFrames(2);
    // Removed 20 ms into a 50 ms delay, so the function is still due when its action is stopped.
    m_node->removeFromParent();
    m_director->runFrames(10);
    EXPECT_EQ(0, calls);
    EXPECT_TRUE(node.expired());
}

TEST_F(Actions, AnActionKeepsItsNodeAliveWhileItWaitsOffTheStage) {
    Node* scene = m_director->getRunningScene();
    Node* node = Node::create();
    scene->addChild(node);
    engine::WeakPtr<Node> weak(node);
    bool ran = false;
    node->runAction(
        Sequence::create({DelayTime::create(0.03f), CallFunc::create([&] { ran = true; })}));
    m_director->runFrames(1);
    // the parent lets go without cleaning up; only the waiting action holds the node
    node->removeFromParentAndCleanup(false);
    m_director->runFrames(5);
    ASSERT_NE(nullptr, weak.get());
    EXPECT_FALSE(ran);
    scene->addChild(weak.get());
    // One frame on the stage used 10 of the 30 ms and the five frames off it used none, so two
    // more frames complete the delay.
    m_director->runFrames(2);
    EXPECT_TRUE(ran);
    weak.get()->removeFromParent();
    m_director->runFrames(1);
    EXPECT_TRUE(weak.expired());
}

}  // namespace
