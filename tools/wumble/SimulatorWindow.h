// Main thread only (GTK).
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ControlPanel.h"
#include "engine/core/Geometry.h"

class ReportingAudioBackend;

namespace desktop {
class PhoneWindow;
}
namespace engine {
class CairoRenderer;
class Node;
}  // namespace engine
namespace host {
class DesktopHost;
}

// The simulator's window: the phone's screen drawn by the engine's renderer with the web
// view placed over it, the mouse and keyboard handed to the app as touches and key presses,
// the app's message boxes as dialogs, and the control panel beside it.
class SimulatorWindow {
public:
    // Null, having said why, when no window can open (no display).
    static std::unique_ptr<SimulatorWindow> open(const engine::Size& frameSize,
                                                 std::shared_ptr<host::DesktopHost> host,
                                                 std::shared_ptr<ReportingAudioBackend> audio,
                                                 const std::vector<ControlPanel::Card>& cards,
                                                 ControlPanel::RunLine runLine);
    ~SimulatorWindow();
    static void sayNoDisplay();

    // Once per turn of the program's loop: the log, the screen, the labels. False once the
    // window was closed.
    bool turn();

    // Where a frame pixel or a control ("card 104", "lift", ...) is on the X screen.
    bool locateFramePixel(const engine::Vec2& framePixel, int& x, int& y) const;
    bool locateControl(const std::string& name, int& x, int& y) const;
    std::vector<std::string> controlNames() const;
    bool writeWindowPng(const std::string& path, int maxWidth) const;

private:
    struct Pending {
        std::mutex mutex;
        std::deque<std::pair<std::string, bool>> logLines;
        std::deque<std::pair<std::string, std::string>> messages;  // title, text
    };

    SimulatorWindow() = default;
    void draw();
    static void replacePages(engine::Node* node);

    std::unique_ptr<ControlPanel> m_panel;
    std::unique_ptr<desktop::PhoneWindow> m_window;
    std::unique_ptr<engine::CairoRenderer> m_renderer;
    std::shared_ptr<host::DesktopHost> m_host;
    std::shared_ptr<ReportingAudioBackend> m_audio;
    std::shared_ptr<Pending> m_pending = std::make_shared<Pending>();
    double m_lastDrawn = -1;
    bool m_closed = false;
    bool m_frameShown = false;
    int m_readerShown = -1;  // the reader's state the panel shows; -1 before the first
};
