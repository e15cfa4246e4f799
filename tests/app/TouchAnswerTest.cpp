/*
 * Drives touchAnswer with simulated touches and stepped frames, and checks the button's scale, the
 * delayed click and the registry s_ButtonEventCache. A test binds callbacks made by record(),
 * sends touches to the dispatcher, then advances the director so that the scaling and the pending
 * click can run. The callbacks append to vectors in the fixture, which the test compares with the
 * expected sequence. The registry is global, so it is cleared before and after each test. The
 * scaled form takes one click callback and two scales, the plain form four callbacks in the order
 * began, canceled, ended, moved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/TouchAnswer.h"
#include "engine/touch/TouchDispatcher.h"
#include "engine/ui/Button.h"

namespace {

using engine::Button;
using engine::Ref;

constexpr float kPressed = 1.2f;
constexpr float kNormal = 1.0f;

// Frames are the app's 1/60 s: the press grows over 6 frames, the release shrinks
// over 3, and the click runs on the third frame after the finger lifts.
class PressFeedback : public apptest::AppTest {
protected:
    // The base fixture goes first because m_director and m_scene are inherited from it and used
    // here.
    void SetUp() override {
        AppTest::SetUp();
        clearTouchAnswer();
        m_touches = m_director->getTouchDispatcher();
        m_button = addButton(240, 160);
    }
    // The callbacks from record() capture this, so the global registry has to drop them before the
    // fixture goes away.
    void TearDown() override {
        clearTouchAnswer();
        AppTest::TearDown();
    }

    // Buttons are 100 by 40, so those at y 160 and y 60 do not overlap, and the point (5, 5) used
    // for lifting outside lies on neither.
    Button* addButton(float x, float y) {
        Button* button = Button::create();
        button->setContentSize({100, 40});
        button->setPosition(x, y);
        button->setScale(kNormal);
        m_scene->addChild(button);
        return button;
    }

    // The name is captured by value because the callback outlives the argument. The sender is kept
    // too, so a test can tell which button a click came from.
    TouchAnswerCallback record(const std::string& name) {
        return [this, name](Ref* sender) {
            m_calls.push_back(name);
            m_senders.push_back(sender);
        };
    }

    // Press and release both pass 0, so the release ends the touch that the press began.
    void press() { m_touches->touchBegan(0, m_touches->centreOf(m_button)); }
    void release() { m_touches->touchEnded(0, m_touches->centreOf(m_button)); }
    void releaseOutside() { m_touches->touchEnded(0, {5, 5}); }

    engine::TouchDispatcher* m_touches = nullptr;
    Button* m_button = nullptr;
    std::vector<std::string> m_calls;
    std::vector<Ref*> m_senders;
};

TEST_F(PressFeedback, ATapGrowsTheButtonThenShrinksItAndClicksOnce) {
    touchAnswer(m_button, record("click"), kPressed, kNormal);
    press();
    m_director->runFrames(3);
    // Three of six frames are half the growth: 1.0 + (1.2 - 1.0) * 3 / 6 = 1.1. The value is
    // interpolated, hence the tolerance.
    EXPECT_NEAR(1.1f, m_button->getScale(), 1e-3);
    m_director->runFrames(3);  // 0.1 s
    EXPECT_FLOAT_EQ(kPressed, m_button->getScale());
    m_director->runFrames(30);  // held
    EXPECT_FLOAT_EQ(kPressed, m_button->getScale());
    EXPECT_TRUE(m_calls.empty());

    release();
    // Two of the three release frames: the shrink is still under way and the click still pending.
    // The next frame finishes both.
    m_director->runFrames(2);
    EXPECT_TRUE(m_calls.empty());
    EXPECT_GT(m_button->getScale(), kNormal);
    m_director->runFrames(1);  // 0.05 s after the release
    EXPECT_EQ((std::vector<std::string>{"click"}), m_calls);
    EXPECT_EQ((std::vector<Ref*>{m_button}), m_senders);
    EXPECT_FLOAT_EQ(kNormal, m_button->getScale());
    // A further second shows that the click does not repeat.
    m_director->advance(1);
    EXPECT_EQ(1u, m_calls.size());
}

TEST_F(PressFeedback, LiftingOutsideShrinksTheButtonAndDoesNotClick) {
    touchAnswer(m_button, record("click"), kPressed, kNormal);
    press();
    m_director->runFrames(6);
    releaseOutside();
    m_director->runFrames(3);
    EXPECT_FLOAT_EQ(kNormal, m_button->getScale());
    // Waiting well past the 0.05 s click delay proves that no click was merely late.
    m_director->advance(1);
    EXPECT_TRUE(m_calls.empty());
}

TEST_F(PressFeedback, ASecondTouchAnswerChangesOnlyTheClick) {
    touchAnswer(m_button, record("first"), kPressed, kNormal);
    // The scales 2.0 and 0.5 must have no effect: the first call's pair stays in force while the
    // callback is replaced. The registry still holds one entry for the button.
    touchAnswer(m_button, record("second"), 2.0f, 0.5f);
    EXPECT_EQ(1u, s_ButtonEventCache.size());
    press();
    m_director->runFrames(6);
    EXPECT_FLOAT_EQ(kPressed, m_button->getScale());
    release();
    m_director->runFrames(3);
    EXPECT_FLOAT_EQ(kNormal, m_button->getScale());
    EXPECT_EQ((std::vector<std::string>{"second"}), m_calls);
}

TEST_F(PressFeedback, AfterClearingAnOldButtonStillScalesButClicksNothing) {
    touchAnswer(m_button, record("click"), kPressed, kNormal);
    // Clearing takes away the click but not the scaling, so the press below still grows the button
    // to 1.2 and the release brings it back.
    clearTouchAnswer();
    EXPECT_TRUE(s_ButtonEventCache.empty());
    press();
    m_director->runFrames(6);
    EXPECT_FLOAT_EQ(kPressed, m_button->getScale());
    release();
    m_director->advance(1);
    EXPECT_FLOAT_EQ(kNormal, m_button->getScale());
    EXPECT_TRUE(m_calls.empty());
}

TEST_F(PressFeedback, ThePressOfADoubleTapCancelsTheClickStillPending) {
    touchAnswer(m_button, record("click"), kPressed, kNormal);
    press();
    release();
    // Only one of the three frames before the click has passed, so the first click is still
    // pending when the second press arrives. The second release then starts its own, which leaves
    // one click, not two.
    m_director->runFrames(1);
    press();
    release();
    m_director->advance(1);
    EXPECT_EQ((std::vector<std::string>{"click"}), m_calls);
}

TEST_F(PressFeedback, PlainCallbacksRunForTheirPhasesWithoutScaling) {
    // Ended and canceled are told apart by where the finger lifts: on the button gives "ended", at
    // (5, 5) gives "canceled".
    touchAnswer(m_button, record("began"), record("canceled"), record("ended"), record("moved"));
    press();
    m_touches->touchMoved(0, m_touches->centreOf(m_button));
    release();
    press();
    releaseOutside();
    m_director->advance(0.5);
    EXPECT_EQ((std::vector<std::string>{"began", "moved", "ended", "began", "canceled"}), m_calls);
    EXPECT_FLOAT_EQ(kNormal, m_button->getScale());
    // No scale action may be left behind; the scale alone could look right while one was still
    // running.
    EXPECT_EQ(0u, m_button->getNumberOfRunningActions());
}

TEST_F(PressFeedback, APlainEndedCallbackAloneRunsOnReleaseOnly) {
    touchAnswer(m_button, nullptr, nullptr, record("ended"), nullptr);
    press();
    // Moving off the button does not spoil the tap, since the finger comes back to the centre
    // before it lifts. The null moved callback is skipped here, as the null canceled one is below.
    m_touches->touchMoved(0, {10, 10});
    m_touches->touchEnded(0, m_touches->centreOf(m_button));
    press();
    releaseOutside();
    EXPECT_EQ((std::vector<std::string>{"ended"}), m_calls);
}

TEST_F(PressFeedback, ALaterPlainTouchAnswerReplacesAllFourCallbacks) {
    touchAnswer(m_button, record("old began"), record("old canceled"), record("old ended"),
                record("old moved"));
    // A null replaces an old callback as well: "old began" and "old moved" are dropped, not kept
    // as defaults.
    touchAnswer(m_button, nullptr, record("new canceled"), record("new ended"), nullptr);
    press();
    release();
    press();
    releaseOutside();
    EXPECT_EQ((std::vector<std::string>{"new ended", "new canceled"}), m_calls);
}

TEST_F(PressFeedback, EachButtonRunsItsOwnClick) {
    Button* other = addButton(240, 60);
    touchAnswer(m_button, record("first"), kPressed, kNormal);
    touchAnswer(other, record("other"), kPressed, kNormal);
    EXPECT_EQ(2u, s_ButtonEventCache.size());
    m_touches->tapNode(other);
    m_director->runFrames(3);
    EXPECT_EQ((std::vector<std::string>{"other"}), m_calls);
    EXPECT_EQ((std::vector<Ref*>{other}), m_senders);
}

TEST_F(PressFeedback, AButtonThatIsGoneLeavesTheRegistryOnTheNextTouchAnswer) {
    touchAnswer(m_button, record("gone"), kPressed, kNormal);
    m_button->removeFromParent();
    m_director->runFrames(1);
    // The new button might even get the old one's address. The tap below therefore also checks
    // that the callback is "next" and not a leftover "gone".
    Button* next = addButton(240, 160);
    touchAnswer(next, record("next"), kPressed, kNormal);
    // ASSERT, because the next line dereferences begin(), which an empty registry does not allow.
    ASSERT_EQ(1u, s_ButtonEventCache.size());
    EXPECT_EQ(next, s_ButtonEventCache.begin()->first);
    m_touches->tapNode(next);
    m_director->runFrames(3);
    EXPECT_EQ((std::vector<std::string>{"next"}), m_calls);
}

}  // namespace
