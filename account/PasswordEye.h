// Main thread only.
#pragma once

#include "engine/core/Geometry.h"

namespace engine {
class EditBox;
class Label;
class Node;
class Sprite;
class TouchListener;
}  // namespace engine

// The eye beside the sign-in panel's password field: held down, it shows the password as
// plain text in place of the field; let go, the field is back. Built by the login scene, whose
// touches it listens to while the scene lives.
class PasswordEye {
public:
    PasswordEye() = default;
    PasswordEye(const PasswordEye&) = delete;
    PasswordEye& operator=(const PasswordEye&) = delete;
    ~PasswordEye();

    // The eye and its text on `caption` (the field's row), past the field; the eye answers
    // only while `panel` shows. Nothing is built when the eye's artwork is missing.
    void build(engine::Label* caption, float captionWidth, float fieldWidth, float scale,
               const engine::Color4B& textColour, engine::EditBox* field, engine::Node* panel);
    // Adds the eye's touch listener to `scene`, once.
    void listenOn(engine::Node& scene);

    engine::Sprite* sprite() const { return m_eye; }
    engine::Label* revealLabel() const { return m_revealLabel; }

private:
    bool onTouchBegan(const engine::Vec2& location);
    void onTouchEnded();

    engine::Sprite* m_eye = nullptr;
    engine::Label* m_revealLabel = nullptr;
    engine::EditBox* m_field = nullptr;
    engine::Node* m_panel = nullptr;
    engine::TouchListener* m_listener = nullptr;
    bool m_revealing = false;
};
