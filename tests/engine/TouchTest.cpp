/*
 * Feeds made-up touches to the touch dispatcher and checks which buttons and listeners hear them,
 * and in what order. The fixture starts a fresh scene for each test, and its buttons append
 * "name:phase" strings to one shared list, so a single comparison covers both who was called and
 * when. The phase is the number of the enum value: 0 for began, 1 for moved, 2 for ended and 3 for
 * cancelled. Touches are told apart by an id, which must be the same from the begin to the end or
 * cancel.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/nodes/Layer.h"
#include "engine/touch/TouchDispatcher.h"
#include "engine/touch/TouchListener.h"
#include "engine/ui/Button.h"

namespace {

using engine::Button;
using engine::TouchEventType;
using engine::Vec2;

class Touches : public enginetest::EngineTest {
protected:
    void SetUp() override {
        // The base fixture goes first, since runNewScene and m_director come from it.
        EngineTest::SetUp();
        m_scene = runNewScene();
        m_touches = m_director->getTouchDispatcher();
    }

    // A 100 x 40 button centred on (x, y) that writes its phases under `name`.
    Button* addButton(const std::string& name, float x, float y, int localZOrder = 0) {
        Button* button = Button::create();
        // A button at (240, 160) therefore covers x from 190 to 290 and y from 140 to 180; the
        // tests pick their points against these bounds.
        button->setContentSize({100, 40});
        button->setPosition(x, y);
        // The name is captured by value because the listener is called long after this function
        // has returned.
        button->addTouchEventListener([this, name](engine::Ref*, TouchEventType type) {
            m_phases.push_back(name + ":" + std::to_string(static_cast<int>(type)));
        });
        m_scene->addChild(button, localZOrder);
        return button;
    }

    engine::Scene* m_scene = nullptr;
    engine::TouchDispatcher* m_touches = nullptr;
    std::vector<std::string> m_phases;
};

TEST_F(Touches, AButtonReportsEachPhaseOfATouchThatEndsOnIt) {
    addButton("b", 240, 160);
    m_touches->touchBegan(0, {240, 160});
    m_touches->touchMoved(0, {250, 165});
    // (250, 165) is still within the button, so lifting there counts as ended, not cancelled.
    m_touches->touchEnded(0, {250, 165});
    EXPECT_EQ((std::vector<std::string>{"b:0", "b:1", "b:2"}), m_phases);
}

TEST_F(Touches, LiftingTheFingerOutsideTheButtonCancels) {
    Button* button = addButton("b", 240, 160);
    m_touches->touchBegan(0, {240, 160});
    EXPECT_TRUE(button->isHighlighted());
    // Outside the button the highlight goes, but the button keeps the touch: it still hears this
    // move as 1 and the lift as 3.
    m_touches->touchMoved(0, {400, 300});
    EXPECT_FALSE(button->isHighlighted());
    m_touches->touchEnded(0, {400, 300});
    EXPECT_EQ((std::vector<std::string>{"b:0", "b:1", "b:3"}), m_phases);
}

TEST_F(Touches, TheSystemTakingTheTouchAwayCancels) {
    addButton("b", 240, 160);
    m_touches->touchBegan(3, {240, 160});
    m_touches->touchCancelled(3);
    // The touch is already over for the button, so a late end with the same id must add nothing.
    m_touches->touchEnded(3, {240, 160});
    EXPECT_EQ((std::vector<std::string>{"b:0", "b:3"}), m_phases);
}

TEST_F(Touches, TheFrontButtonTakesTheTouchAndSwallowsIt) {
    // At x = 245 all three buttons overlap, so the z order decides. The front one is added first,
    // which shows that a later add does not win over a higher z order.
    addButton("front", 240, 160, 1);
    addButton("back", 250, 160, 0);
    addButton("below", 260, 160, -1);
    m_touches->tap({245, 160});
    EXPECT_EQ((std::vector<std::string>{"front:0", "front:2"}), m_phases);
}

TEST_F(Touches, HiddenDisabledAndUntouchableButtonsLetTheTouchThrough) {
    // The one usable button lies lowest, so the tap has to pass all three above it.
    addButton("back", 240, 160, 0);
    Button* hidden = addButton("hidden", 240, 160, 1);
    Button* disabled = addButton("disabled", 240, 160, 2);
    Button* untouchable = addButton("untouchable", 240, 160, 3);
    hidden->setVisible(false);
    disabled->setEnabled(false);
    untouchable->setTouchEnabled(false);
    m_touches->tap({240, 160});
    EXPECT_EQ((std::vector<std::string>{"back:0", "back:2"}), m_phases);
}

TEST_F(Touches, AButtonInsideAHiddenLayerTakesNothing) {
    auto* layer = engine::Layer::create();
    m_scene->addChild(layer);
    Button* button = Button::create();
    button->setContentSize({100, 40});
    button->setPosition(240, 160);
    int phases = 0;
    button->addTouchEventListener([&](engine::Ref*, TouchEventType) { ++phases; });
    layer->addChild(button);
    // The button itself stays visible; hiding its parent has to be enough.
    layer->setVisible(false);
    m_touches->tap({240, 160});
    EXPECT_EQ(0, phases);
    layer->setVisible(true);
    // The same button now hears a begin and an end, so the zero above came from the hidden layer
    // and not from a bad setup.
    m_touches->tapNode(button);
    EXPECT_EQ(2, phases);
}

TEST_F(Touches, TappingANodeHitsItWhereTheSceneShowsIt) {
    auto* layer = engine::Layer::create();
    layer->setPosition(100, 100);
    layer->setScale(0.5f);
    m_scene->addChild(layer);
    Button* button = Button::create();
    button->setContentSize({100, 40});
    button->setPosition(20, 20);
    std::vector<TouchEventType> phases;
    button->addTouchEventListener(
        [&](engine::Ref*, TouchEventType type) { phases.push_back(type); });
    layer->addChild(button);
    // The layer's position and scale both apply: 100 + 20 * 0.5 = 110 on each axis. The button's
    // own position, (20, 20), misses when read as a scene point.
    EXPECT_TRUE(button->hitTest({110, 110}));
    EXPECT_FALSE(button->hitTest({20, 20}));
    m_touches->tapNode(button);
    EXPECT_EQ((std::vector<TouchEventType>{TouchEventType::Began, TouchEventType::Ended}), phases);
}

TEST_F(Touches, AButtonThatLeavesDuringATouchHearsNoMore) {
    Button* button = addButton("b", 240, 160);
    m_touches->touchBegan(0, {240, 160});
    // Unlike a cancel, removal sends no closing phase, so the list stays at "b:0".
    button->removeFromParent();
    m_touches->touchEnded(0, {240, 160});
    EXPECT_EQ((std::vector<std::string>{"b:0"}), m_phases);
    EXPECT_FALSE(m_touches->isTouchActive(0));
}

TEST_F(Touches, AButtonMayRemoveItselfFromItsOwnCallback) {
    Button* button = Button::create();
    button->setContentSize({100, 40});
    button->setPosition(240, 160);
    // Watches the button's lifetime without keeping it alive.
    engine::WeakPtr<Button> weak(button);
    button->addTouchEventListener([](engine::Ref* sender, TouchEventType type) {
        if (type == TouchEventType::Ended) {
            static_cast<Button*>(sender)->removeFromParent();
        }
    });
    m_scene->addChild(button);
    m_director->runFrames(1);
    m_touches->tap({240, 160});
    // The button is checked one frame after the tap, so it need not be destroyed inside its own
    // callback.
    m_director->runFrames(1);
    EXPECT_TRUE(weak.expired());
}

TEST_F(Touches, ReplacingTheSceneCancelsTheTouchesOnIt) {
    addButton("b", 240, 160);
    m_touches->touchBegan(0, {240, 160});
    m_director->replaceScene(engine::Scene::create());
    // The old scene's button gets its cancel from the scene change alone; no touchCancelled call
    // is made here.
    m_director->runFrames(1);
    EXPECT_EQ((std::vector<std::string>{"b:0", "b:3"}), m_phases);
    EXPECT_FALSE(m_touches->isTouchActive(0));
}

TEST_F(Touches, AListenerThatDoesNotSwallowSharesTheTouch) {
    addButton("b", 240, 160);
    auto* listener = engine::TouchListener::create();
    listener->setSwallowTouches(false);
    std::vector<std::string> seen;
    listener->onTouchBegan = [&](const engine::Touch& touch) {
        seen.push_back("began " + std::to_string(touch.id));
        return true;
    };
    listener->onTouchEnded = [&](const engine::Touch& touch) {
        // The cast drops the decimals, so the text reads 241. It differs from the 240 of the
        // begin, which proves that the end location is passed on.
        seen.push_back("ended at " + std::to_string(static_cast<int>(touch.location.x)));
    };
    auto* overlay = engine::Layer::create();
    overlay->addTouchListener(listener);
    // Order 10 puts the overlay in front of the button, so the button's phases below show that the
    // touch went on past the listener.
    m_scene->addChild(overlay, 10);
    m_touches->touchBegan(7, {240, 160});
    m_touches->touchEnded(7, {241, 160});
    EXPECT_EQ((std::vector<std::string>{"began 7", "ended at 241"}), seen);
    EXPECT_EQ((std::vector<std::string>{"b:0", "b:2"}), m_phases);
}

}  // namespace
