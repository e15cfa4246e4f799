// Main thread only: the host bridge hands the reader's reports to the main thread.
#pragma once

#include <string>
#include <vector>

#include "app/BaseScene.h"

class BlueDeviceListener;

namespace engine {
class Button;
}  // namespace engine

// Finds and connects the Bluetooth card reader: each device found becomes a button around
// a radar picture; tapping one connects it, and a connected reader returns to the home.
class WumbleBlueScene : public BaseScene {
public:
    static WumbleBlueScene* create();
    ~WumbleBlueScene() override;
    bool init() override;

    static constexpr const char* kHint = "确保硬件处于开机状态，并且距离手机5米范围内";

    // What the scene shows; for tests and the desktop program.
    const std::vector<std::string>& deviceIds() const { return m_deviceIds; }
    // Null for an index that has no button.
    engine::Button* deviceButton(size_t tag) const;
    engine::Button* backButton() const { return m_backButton; }
    // the middle of the radar, which the device buttons ring
    const engine::Vec2& radarCentre() const { return m_radarCentre; }

protected:
    WumbleBlueScene() = default;

private:
    void onDeviceFound(const std::string& deviceId, const std::string& label);
    void onConnection(bool connected);
    // Where a new device button goes on the ring: at a random angle, turned as far as it
    // takes to clear the buttons already shown.
    engine::Vec2 freeSpotOnRing(const engine::Button& button) const;

    BlueDeviceListener* m_blueDeviceListener = nullptr;
    // in the order found; a device's button tag is its index here
    std::vector<std::string> m_deviceIds;
    std::vector<engine::Button*> m_deviceButtons;
    engine::Button* m_backButton = nullptr;
    engine::Vec2 m_radarCentre;
};
