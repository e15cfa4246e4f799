/*
 * Swaps the password field for a plain-text label while a finger holds the eye sprite, and swaps
 * them back when the touch ends or is cancelled. build() stores the field and panel that the touch
 * callbacks read later, and listenOn() registers those callbacks. m_revealing links the two halves
 * of a touch, so an ending touch changes something only if it began on the eye.
 */
#include "account/PasswordEye.h"

#include "app/AppFont.h"
#include "app/TexturePackerLogin.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/Sprite.h"
#include "engine/touch/TouchListener.h"
#include "engine/ui/EditBox.h"

// Gives back the reference that listenOn() took with retain(); without listenOn() there is none to
// release.
PasswordEye::~PasswordEye() {
    if (m_listener != nullptr) {
        m_listener->release();
    }
}

void PasswordEye::build(engine::Label* caption, float captionWidth, float fieldWidth, float scale,
                        const engine::Color4B& textColour, engine::EditBox* field,
                        engine::Node* panel) {
    m_field = field;
    m_panel = panel;
    m_eye = TexturePacker::Login::createLoginEyeCloseSprite();
    if (m_eye == nullptr) {
        return;
    }
    m_eye->setScale(scale);
    const float eyeWidth = m_eye->getContentSize().width * scale;
    const float middle = caption->getContentSize().height / 2;
    // Half the scaled eye width plus a gap of 10 past the field: widths of 80, 200 and 40 give x =
    // 80 + 200 + 20 + 10 = 310.
    m_eye->setPosition(captionWidth + fieldWidth + eyeWidth / 2 + 10, middle);
    caption->addChild(m_eye);

    m_revealLabel = engine::Label::createWithTTF("", kFont, 12);
    if (m_revealLabel != nullptr) {
        m_revealLabel->setAnchorPoint(engine::Vec2(0, 0.5f));
        m_revealLabel->setTextColor(textColour);
        m_revealLabel->setAlignment(engine::TextHAlignment::LEFT);
        m_revealLabel->setPosition(captionWidth + 15, middle - 2);
        m_revealLabel->setVisible(false);
        caption->addChild(m_revealLabel);
    }
}

void PasswordEye::listenOn(engine::Node& scene) {
    if (m_listener != nullptr) {
        return;
    }
    m_listener = engine::TouchListener::create();
    m_listener->retain();
    m_listener->setSwallowTouches(true);
    m_listener->onTouchBegan = [this](const engine::Touch& touch) {
        return onTouchBegan(touch.location);
    };
    m_listener->onTouchEnded = [this](const engine::Touch&) { onTouchEnded(); };
    m_listener->onTouchCancelled = [this](const engine::Touch&) { onTouchEnded(); };
    scene.addTouchListener(m_listener);
}

bool PasswordEye::onTouchBegan(const engine::Vec2& location) {
    if (m_eye != nullptr && m_eye->isVisible() && m_panel->isVisible()) {
        // The touch is moved into the eye's own space, where its scale no longer counts, so it is
        // compared with the unscaled content size.
        const engine::Vec2 local = m_eye->convertToNodeSpace(location);
        const engine::Size size = m_eye->getContentSize();
        if (engine::Rect(0, 0, size.width, size.height).containsPoint(local)) {
            m_revealing = true;
            m_eye->setSpriteFrame(TexturePacker::Login::loginEyeOpen);
            m_revealLabel->setString(m_field->getText());
            m_field->setVisible(false);
            m_revealLabel->setVisible(true);
        }
    }
    // Touches beside the eye are claimed too; m_revealing stays false for them and onTouchEnded()
    // returns early.
    return true;
}

void PasswordEye::onTouchEnded() {
    if (!m_revealing) {
        return;
    }
    m_revealing = false;
    m_eye->setSpriteFrame(TexturePacker::Login::loginEyeClose);
    m_revealLabel->setVisible(false);
    // The hidden label keeps no copy of the password.
    m_revealLabel->setString("");
    m_field->setVisible(true);
}
