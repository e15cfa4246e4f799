// Main thread only.
#pragma once

#include <functional>

#include "engine/nodes/Layer.h"

namespace engine {
class Button;
class DrawNode;
class Sprite;
}  // namespace engine

// A dialog that slides in over the dimmed screen: a backdrop over the visible area, a panel
// picture that comes down from above it and a button that comes up from below to close it.
// A subclass builds the frame in its init with initFrame, then its content on the panel;
// the owner moves the layer to the centre of the visible area. It starts hidden.
class SlidingDialog : public engine::Layer {
public:
    // the panel lands from this far above its place and the button from this far below
    static constexpr float kSlide = 50;
    static constexpr float kShowSeconds = 0.2f;
    static constexpr float kFadeOutSeconds = 0.1f;

    // Stops the animations of the backdrop, the panel and the button.
    virtual void clearAllActions();

    // For tests and the desktop program.
    engine::DrawNode* backdrop() const { return m_backdrop; }
    engine::Sprite* panel() const { return m_panel; }
    engine::Button* bottomButton() const { return m_button; }
    engine::Vec2 panelShownPosition() const { return m_panelShown; }
    engine::Vec2 panelHiddenPosition() const { return m_panelHidden; }
    engine::Vec2 buttonShownPosition() const { return m_buttonShown; }
    engine::Vec2 buttonHiddenPosition() const { return m_buttonHidden; }

protected:
    SlidingDialog() = default;

    // The backdrop, and `panel` and `button` placed hidden: the panel scaled to the height
    // the button leaves, the button at the design scale, pressed at `pressedScale` times it
    // and running `tap`. The layer stands half a button higher than the centre until its
    // owner places it. False when the panel or the button is missing (their sheet is not
    // loaded): the dialog cannot be built.
    bool initFrame(engine::Sprite* panel, engine::Button* button, float pressedScale,
                   std::function<void()> tap);
    // The backdrop fades in, the panel and the button slide to their places.
    void slideIn();
    // The backdrop fades out, taking the panel and the button with it; they slide away.
    void slideOut();

private:
    engine::DrawNode* m_backdrop = nullptr;
    engine::Sprite* m_panel = nullptr;
    engine::Button* m_button = nullptr;
    engine::Vec2 m_panelHidden;
    engine::Vec2 m_panelShown;
    engine::Vec2 m_buttonHidden;
    engine::Vec2 m_buttonShown;
};
