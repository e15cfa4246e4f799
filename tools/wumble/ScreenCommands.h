// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"

class ReportingAudioBackend;
struct Command;

// The commands that act on the phone's screen as a person would (taps, typing, keys), that
// write what it shows, and that check what the app reached.
class ScreenCommands {
public:
    // Relative snapshot files go into `snapshotFolder` (empty: the working folder).
    ScreenCommands(std::shared_ptr<ReportingAudioBackend> audio, std::string snapshotFolder);

    // Runs a tap, type, key, snapshot or home command; false, having said why, when it cannot.
    bool run(const Command& command);
    // An expect command's condition, asked until it holds or the time is up.
    bool holds(const Command& command);
    // Says what was there instead when an expectation was not met.
    void reportUnmet(const Command& command);

    // Where things are on the X screen, when a window shows them.
    struct Locator {
        std::function<bool(const engine::Vec2& framePixel, int& x, int& y)> framePixel;
        std::function<bool(const std::string& control, int& x, int& y)> control;
        std::function<bool(const std::string& pngPath)> windowPng;
    };
    void setLocator(Locator locator) { m_locator = std::move(locator); }

    const std::string& snapshotFolder() const { return m_snapshotFolder; }
    int snapshotsWritten() const { return m_snapshots; }

private:
    bool tapName(const std::string& name);
    bool snapshot(const std::string& file);
    bool screenshot(const std::string& file);
    std::string inFolder(const std::string& file) const;
    bool isPlaying(const std::string& what);
    bool hasShownMessage(const std::string& text);

    std::shared_ptr<ReportingAudioBackend> m_audio;
    std::string m_snapshotFolder;
    bool locate(const std::string& name);

    Locator m_locator;
    int m_snapshots = 0;
    // the message boxes shown up to the last expect message met
    size_t m_messagesSeen = 0;
    // what started since the last expect playing was met
    std::vector<std::string> m_played;
};
