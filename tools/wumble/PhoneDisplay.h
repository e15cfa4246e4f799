// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "ControlPanel.h"
#include "ProgramOptions.h"

class CommandLoop;
class ReportingAudioBackend;
class ScreenCommands;
class SimulatorWindow;

namespace host {
class DesktopHost;
}

// What the program shows the app on: the window with its controls, or nothing (headless).
// With a display either way, module pages run in the real web view (offscreen when
// headless) and GTK turns with the app's frames.
class PhoneDisplay {
public:
    // False, having said why, when the window is asked for and no display can show it.
    static bool checkDisplay(const ProgramOptions& options);
    // False, having said why, when the window was asked for and cannot open.
    bool start(const ProgramOptions& options, std::shared_ptr<host::DesktopHost> host,
               std::shared_ptr<ReportingAudioBackend> audio);
    // The window's controls and the locate command reach the loop and the screen.
    void connect(CommandLoop& loop, ScreenCommands& screen);
    // Before the director ends: the web views go first.
    void stop();
    PhoneDisplay();
    ~PhoneDisplay();

    bool hasWindow() const { return m_window != nullptr; }

private:
    std::unique_ptr<SimulatorWindow> m_window;
    CommandLoop* m_loop = nullptr;
    bool m_gtk = false;
};
