/*
 * Checks the settings dialog on its own: where it starts, how it slides in and out, what its rows
 * and confirm button do, and when it reports a close. The fixture loads the dialog sheet, places
 * one dialog at the centre of the visible area and counts runs of the close callback in m_closes.
 * Tests drive it through show, hide and dispatched taps, then advance the director's clock and
 * compare positions, opacity and visibility. The sheet must be loaded before the dialog is created
 * and stay loaded until the director has ended.
 */
#include "MenuFixture.h"
#include "app/TexturePackerDialog.h"
#include "app/TouchAnswer.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Sprite.h"
#include "engine/textures/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "home/DialogSettingsLayer.h"

namespace hometest {
namespace {

// The dialog alone in a scene, on the dialog sheet, as the home menu places it.
class DialogSettingsLayerTest : public MenuTest {
protected:
    // The sheet comes before create, which gives null without it. A failed ASSERT here skips the
    // test body, but TearDown still runs.
    void SetUp() override {
        MenuTest::SetUp();
        TexturePacker::Dialog::addSpriteFramesToCache();
        m_holder = engine::Scene::create();
        m_director->runWithScene(m_holder);
        m_dialog = DialogSettingsLayer::create();
        ASSERT_NE(m_dialog, nullptr);
        const engine::Size visible = m_director->getVisibleSize();
        const engine::Vec2 origin = m_director->getVisibleOrigin();
        // The layer's own origin is put at the centre of the visible area, so its children use
        // coordinates around 0. With a visible area of 480 x 320 that begins at 0, this is (240,
        // 160).
        m_dialog->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
        m_holder->addChild(m_dialog, 2);
        // The callback captures the fixture, which outlives TearDown and so the end of the
        // director.
        m_dialog->setCloseCallBack([this] { ++m_closes; });
        m_director->runFrames(1);
    }

    void TearDown() override {
        // The scene ends first, so that the dialog is no longer shown when its sheet leaves the
        // cache.
        m_director->end();
        // while the search paths still find the sheet
        TexturePacker::Dialog::removeSpriteFramesFromCache();
        MenuTest::TearDown();
    }

    // Compares the switch's current frame with the one the cache holds under that name, so it
    // needs the sheet to be loaded.
    bool showsSwitch(const std::string& frame) const {
        return m_dialog->soundSwitch()->getSpriteFrame() ==
               engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    }

    // Not the opposite of isHidden: when only some of the three parts are visible, both return
    // false. A test must therefore ask for the state it expects.
    bool isShown() const {
        return m_dialog->backdrop()->isVisible() && m_dialog->panel()->isVisible() &&
               m_dialog->confirmButton()->isVisible();
    }
    bool isHidden() const {
        return !m_dialog->backdrop()->isVisible() && !m_dialog->panel()->isVisible() &&
               !m_dialog->confirmButton()->isVisible();
    }

    engine::Scene* m_holder = nullptr;
    DialogSettingsLayer* m_dialog = nullptr;
    // Counts hide calls as seen through the callback, including a hide of a dialog that is already
    // hidden.
    int m_closes = 0;
};

TEST_F(DialogSettingsLayerTest, StartsHiddenAboveAndBelowTheScreenWithTheSwitchOff) {
    EXPECT_TRUE(isHidden());
    EXPECT_FALSE(m_dialog->soundSwitchState());
    EXPECT_TRUE(showsSwitch(TexturePacker::Dialog::swichNormal));
    // The layer sits at the screen's centre, so the lower edge is at -H / 2 in its coordinates:
    // -160 for a height of 320. A confirm button below that is off the screen.
    const float H = m_director->getVisibleSize().height;
    EXPECT_EQ(m_dialog->panel()->getPosition(), m_dialog->panelHiddenPosition());
    EXPECT_EQ(m_dialog->confirmButton()->getPosition(), m_dialog->confirmHiddenPosition());
    EXPECT_GT(m_dialog->panelHiddenPosition().y, m_dialog->panelShownPosition().y);
    EXPECT_LT(m_dialog->confirmHiddenPosition().y, -H / 2);
    // the backdrop covers the visible area with the layer at its centre
    ASSERT_EQ(m_dialog->backdrop()->getShapes().size(), 1u);
    // The shape's corner is in the backdrop's own space and has to be converted before it can be
    // compared with the visible origin.
    const engine::Vec2 corner =
        m_dialog->backdrop()->convertToWorldSpace(m_dialog->backdrop()->getShapes()[0].from);
    EXPECT_NEAR(corner.x, m_director->getVisibleOrigin().x, 0.01);
    EXPECT_NEAR(corner.y, m_director->getVisibleOrigin().y, 0.01);
    // This alpha belongs to the drawn colour. The fade works on the node's opacity instead, so 0.6
    // is the darkness reached at opacity 255.
    EXPECT_NEAR(m_dialog->backdrop()->getShapes()[0].color.a, 0.6f, 1e-6);
    // the rows sit top to bottom
    EXPECT_GT(m_dialog->wifiRow()->getPositionY(), m_dialog->soundRow()->getPositionY());
    EXPECT_GT(m_dialog->soundRow()->getPositionY(), m_dialog->termsRow()->getPositionY());
    EXPECT_EQ(m_closes, 0);
}

TEST_F(DialogSettingsLayerTest, ShowSlidesInAndFadesTheBackdropInOverAFifthOfASecond) {
    m_dialog->show();
    EXPECT_TRUE(isShown());
    EXPECT_EQ(m_dialog->backdrop()->getOpacity(), 0);
    // The slide starts 50 units from the shown place, not from the hidden position: the panel
    // comes down and the button comes up.
    EXPECT_EQ(m_dialog->panel()->getPosition(),
              m_dialog->panelShownPosition() + engine::Vec2(0, 50));
    EXPECT_EQ(m_dialog->confirmButton()->getPosition(),
              m_dialog->confirmShownPosition() - engine::Vec2(0, 50));
    // Half of the 0.2 seconds, so the opacity should be near 127. The wide bounds leave room for
    // the size of the frame steps.
    m_director->advance(0.1);
    EXPECT_GT(m_dialog->backdrop()->getOpacity(), 60);
    EXPECT_LT(m_dialog->backdrop()->getOpacity(), 200);
    // This makes 0.3 seconds in all, past the end of the slide, so the final values can be
    // compared exactly.
    m_director->advance(0.2);
    EXPECT_EQ(m_dialog->backdrop()->getOpacity(), 255);
    EXPECT_EQ(m_dialog->panel()->getPosition(), m_dialog->panelShownPosition());
    EXPECT_EQ(m_dialog->confirmButton()->getPosition(), m_dialog->confirmShownPosition());
    EXPECT_EQ(m_closes, 0);
}

TEST_F(DialogSettingsLayerTest, TheConfirmButtonHidesItAndTheCloseCallbackRunsOncePerHide) {
    m_dialog->show();
    m_director->advance(0.3);
    m_director->getTouchDispatcher()->tapNode(m_dialog->confirmButton());
    m_director->advance(0.08);
    // The callback does not wait for the slide out; the dialog is only expected to be hidden after
    // the longer advance that follows.
    EXPECT_EQ(m_closes, 1);
    m_director->advance(0.3);
    EXPECT_TRUE(isHidden());
    EXPECT_EQ(m_dialog->panel()->getPosition(), m_dialog->panelHiddenPosition());
    EXPECT_EQ(m_dialog->confirmButton()->getPosition(), m_dialog->confirmHiddenPosition());

    m_dialog->hide();
    // Hiding a hidden dialog still runs the callback, so whoever sets it must cope with repeated
    // calls.
    EXPECT_EQ(m_closes, 2);
    // hidden rows take no touch
    m_director->getTouchDispatcher()->tapNode(m_dialog->soundRow());
    m_director->advance(0.1);
    EXPECT_FALSE(m_dialog->soundSwitchState());
}

// Guards against two animations pulling at the same nodes: hide has to stop a running show, and a
// later show must work again.
TEST_F(DialogSettingsLayerTest, HideRightAfterShowStopsTheShowAndLeavesFromWhereItIs) {
    m_dialog->show();
    m_director->advance(0.05);
    const engine::Vec2 midway = m_dialog->panel()->getPosition();
    // If the slide were already over, the rest would say nothing about an interrupted show.
    ASSERT_NE(midway, m_dialog->panelShownPosition());
    m_dialog->hide();
    EXPECT_EQ(m_closes, 1);
    // hide must not jump to the shown or the hidden place before it starts to move.
    EXPECT_EQ(m_dialog->panel()->getPosition(), midway);
    m_director->advance(0.3);
    EXPECT_TRUE(isHidden());
    EXPECT_EQ(m_dialog->panel()->getPosition(), m_dialog->panelHiddenPosition());
    EXPECT_EQ(m_dialog->backdrop()->getOpacity(), 0);

    // a show after the hide brings it all back
    m_dialog->show();
    m_director->advance(0.3);
    EXPECT_TRUE(isShown());
    EXPECT_EQ(m_dialog->panel()->getPosition(), m_dialog->panelShownPosition());
}

TEST_F(DialogSettingsLayerTest, TheSoundRowTogglesOnlyItsSwitchAndKeepsItAcrossAHide) {
    m_dialog->show();
    m_director->advance(0.3);
    // Taken before the tap, so the later comparison does not depend on what the row's resting
    // scale is.
    const float rowScale = m_dialog->soundRow()->getScale();
    m_director->getTouchDispatcher()->tapNode(m_dialog->soundRow());
    m_director->runFrames(1);
    EXPECT_TRUE(m_dialog->soundSwitchState());
    EXPECT_TRUE(showsSwitch(TexturePacker::Dialog::swichEnabled));
    // no press feedback on this row
    EXPECT_FLOAT_EQ(m_dialog->soundRow()->getScale(), rowScale);

    // A full hide and show, each run past its end, must leave both the stored state and the
    // picture switched on.
    m_dialog->hide();
    m_director->advance(0.3);
    m_dialog->show();
    m_director->advance(0.3);
    EXPECT_TRUE(m_dialog->soundSwitchState());
    EXPECT_TRUE(showsSwitch(TexturePacker::Dialog::swichEnabled));

    m_director->getTouchDispatcher()->tapNode(m_dialog->soundRow());
    m_director->runFrames(1);
    EXPECT_FALSE(m_dialog->soundSwitchState());
    EXPECT_TRUE(showsSwitch(TexturePacker::Dialog::swichNormal));
    // The one close comes from the hide above; the two taps on the row added none.
    EXPECT_EQ(m_closes, 1);

    // every new dialog starts with the switch off
    DialogSettingsLayer* another = DialogSettingsLayer::create();
    ASSERT_NE(another, nullptr);
    EXPECT_FALSE(another->soundSwitchState());
}

TEST_F(DialogSettingsLayerTest, TheWifiAndTermsRowsOnlyGivePressFeedback) {
    m_dialog->show();
    m_director->advance(0.3);
    for (engine::Button* row : {m_dialog->wifiRow(), m_dialog->termsRow()}) {
        engine::TouchDispatcher* touches = m_director->getTouchDispatcher();
        const engine::Rect box = row->getWorldBoundingBox();
        const engine::Vec2 centre(box.origin.x + box.size.width / 2,
                                  box.origin.y + box.size.height / 2);
        // Began and ended are sent separately, because the enlarged scale can only be seen while
        // the finger is down.
        touches->touchBegan(0, centre);
        m_director->advance(0.2);
        EXPECT_NEAR(row->getScale(), 1.1f, 1e-4);
        touches->touchEnded(0, centre);
        m_director->advance(0.2);
        EXPECT_NEAR(row->getScale(), 1.0f, 1e-4);
    }
    EXPECT_FALSE(m_dialog->soundSwitchState());
    EXPECT_TRUE(isShown());
    EXPECT_EQ(m_closes, 0);
    // Calls the handler directly, without the touch path, to show that it leaves the dialog open
    // too.
    m_dialog->wifiConnect(m_dialog->wifiRow());
    EXPECT_TRUE(isShown());
}

}  // namespace
}  // namespace hometest

namespace hometest {
namespace {

// as the personal centre: a dialog that cannot be built is none
TEST_F(DialogSettingsLayerTest, WithoutTheDialogSheetThereIsNoDialog) {
    // SetUp has already built its own dialog, so taking the sheet away only affects the create
    // that follows.
    TexturePacker::Dialog::removeSpriteFramesFromCache();
    EXPECT_EQ(nullptr, DialogSettingsLayer::create());
    // Loaded again for the second create and for TearDown, which removes the sheet once more.
    TexturePacker::Dialog::addSpriteFramesToCache();
    EXPECT_NE(nullptr, DialogSettingsLayer::create());
}

}  // namespace
}  // namespace hometest
