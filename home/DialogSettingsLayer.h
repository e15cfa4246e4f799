// Main thread only.
#pragma once

#include <functional>

#include "app/SlidingDialog.h"

namespace engine {
class Button;
class Ref;
class Sprite;
}  // namespace engine

// The home menu's settings: a Wi-Fi row, the game sound switch and the terms row, closed
// by its confirm button, on the sliding dialog frame. The owner loads the dialog sheet and
// places the layer at the centre of the visible area; it starts hidden. The switch lives only
// in the dialog.
class DialogSettingsLayer : public SlidingDialog {
public:
    static DialogSettingsLayer* create();

    ~DialogSettingsLayer() override;
    bool init() override;

    void show();
    // Runs the close callback at once, while the closing animations run.
    void hide();
    // Attached to no row.
    void wifiConnect(engine::Ref* sender);

    void setCloseCallBack(std::function<void()> callback) { m_closeCallBack = std::move(callback); }

    // For tests and the desktop program.
    bool soundSwitchState() const { return m_soundSwitchState; }
    engine::Button* confirmButton() const { return bottomButton(); }
    engine::Button* wifiRow() const { return m_wifiRow; }
    engine::Button* soundRow() const { return m_soundRow; }
    engine::Button* termsRow() const { return m_termsRow; }
    engine::Sprite* soundSwitch() const { return m_soundSwitch; }
    engine::Vec2 confirmShownPosition() const { return buttonShownPosition(); }
    engine::Vec2 confirmHiddenPosition() const { return buttonHiddenPosition(); }

protected:
    DialogSettingsLayer() = default;

private:
    // A row of the box: a stretched empty button of the row's size holding its label.
    engine::Button* addRow(engine::Sprite* box, const char* text, float centreY);
    void addArrow(engine::Button* row);
    void toggleSoundSwitch();

    std::function<void()> m_closeCallBack;
    bool m_soundSwitchState = false;

    engine::Button* m_wifiRow = nullptr;
    engine::Button* m_soundRow = nullptr;
    engine::Button* m_termsRow = nullptr;
    engine::Sprite* m_soundSwitch = nullptr;
    float m_scale = 1;  // adaptation of 1920 x 1080
};
