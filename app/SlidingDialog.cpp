/*
 * Builds a dialog from a dark backdrop, a panel and a button, and slides it in and out. initFrame
 * must have succeeded before the other methods run, because they use the three nodes without a
 * null check. It also works out the shown and hidden positions that both slides move between.
 * Neither slide stops actions already running; clearAllActions does that.
 */
#include "app/SlidingDialog.h"

#include <cstdint>
#include <utility>

#include "app/Helpers.h"
#include "app/TouchAnswer.h"
#include "engine/actions/ActionFloat.h"
#include "engine/actions/MoveTo.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Button.h"

bool SlidingDialog::initFrame(engine::Sprite* panel, engine::Button* button, float pressedScale,
                              std::function<void()> tap) {
    if (panel == nullptr || button == nullptr) {
        engine::log(engine::LogPriority::Error, "main", "------>the dialog sheet is not loaded");
        return false;
    }
    engine::Director* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const float W = visible.width;
    const float H = visible.height;
    const float a = adaptation(engine::Vec2(1920, 1080));

    m_backdrop = engine::DrawNode::create();
    m_backdrop->setPosition(-(origin.x + W / 2), -(origin.y + H / 2));
    m_backdrop->drawSolidRect(origin, engine::Vec2(origin.x + W, origin.y + H),
                              createColor4FWithStr("#000000", 0.6f));
    m_backdrop->setVisible(false);
    addChild(m_backdrop);

    // The button's height on screen, the unit of the whole layout. With H 1080 and e 100 the panel
    // is 760 high, and the button's shown position is 130 - 540 = -410 from the dialog's own.
    const float e = button->getContentSize().height * a;
    m_panel = panel;
    const float PH = m_panel->getContentSize().height;
    // Guards the division against a panel without height.
    if (PH > 0) {
        m_panel->setScale((H - 3.2f * e) / PH);
    }
    m_panelShown = engine::Vec2(0, e / 2);
    m_panelHidden = engine::Vec2(0, H - 1.6f * e);
    m_panel->setPosition(m_panelHidden);
    m_panel->setVisible(false);
    addChild(m_panel);

    m_button = button;
    m_button->setScale(a);
    m_buttonShown = engine::Vec2(0, 1.3f * e - H / 2);
    m_buttonHidden = engine::Vec2(0, -(e / 2 + H / 2));
    m_button->setPosition(m_buttonHidden);
    m_button->setVisible(false);
    // pressedScale is relative to the button's normal scale: with a 0.5 and pressedScale 1.2 the
    // pressed value is 0.6.
    touchAnswer(
        m_button, [tap = std::move(tap)](engine::Ref*) { tap(); }, a * pressedScale, a);
    addChild(m_button);

    setPosition(origin.x + W / 2, origin.y + H / 2 + e / 2);
    return true;
}

void SlidingDialog::clearAllActions() {
    m_backdrop->stopAllActions();
    m_panel->stopAllActions();
    m_button->stopAllActions();
}

void SlidingDialog::slideIn() {
    m_backdrop->setOpacity(0);
    m_backdrop->setVisible(true);
    engine::DrawNode* backdrop = m_backdrop;
    m_backdrop->runAction(engine::ActionFloat::create(kShowSeconds, 0, 1, [backdrop](float value) {
        backdrop->setOpacity(static_cast<uint8_t>(value * 255));
    }));

    m_panel->setVisible(true);
    // Starts a short way from the shown place, not from the hidden one. Panel and button are
    // offset in opposite directions, so they close in on each other.
    m_panel->setPosition(m_panelShown + engine::Vec2(0, kSlide));
    m_panel->runAction(engine::MoveTo::create(kShowSeconds, m_panelShown));

    m_button->setVisible(true);
    m_button->setPosition(m_buttonShown - engine::Vec2(0, kSlide));
    m_button->runAction(engine::MoveTo::create(kShowSeconds, m_buttonShown));
}

void SlidingDialog::slideOut() {
    engine::DrawNode* backdrop = m_backdrop;
    engine::Sprite* panel = m_panel;
    engine::Button* button = m_button;
    m_backdrop->runAction(
        engine::ActionFloat::create(kFadeOutSeconds, 1, 0, [backdrop, panel, button](float value) {
            backdrop->setOpacity(static_cast<uint8_t>(value * 255));
            // Hides all three in the last fifth of the fade, even if the moves below are still
            // running. A slideIn started meanwhile would be hidden by this too, unless
            // clearAllActions came first.
            if (value < 0.2f) {
                backdrop->setVisible(false);
                panel->setVisible(false);
                button->setVisible(false);
            }
        }));
    m_panel->runAction(engine::MoveTo::create(kShowSeconds, m_panelHidden));
    m_button->runAction(engine::MoveTo::create(kShowSeconds, m_buttonHidden));
}
