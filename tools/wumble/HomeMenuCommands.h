// Main thread only.
#pragma once

#include <string>

struct Command;

// The desktop program's way into the home menu, which the app opens only when a module
// opened from it goes back, and the taps a person would make on it.
class HomeMenuCommands {
public:
    // Runs a home, home settings, home icon or snapshot command; answers the line to print.
    static std::string run(const Command& command);

    // A new home menu replaces the running scene at the next frame; false when it cannot be
    // built.
    static bool open(std::string& error);
    // Taps the settings button, or icon `index`, of the running home menu; false when the
    // home menu is not the running scene.
    static bool tapSettings(std::string& error);
    static bool tapIcon(int index, std::string& error);
};
