// Main thread only.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "Command.h"

class CommandSource;
class ScreenCommands;
class PhoneDevices;

// Runs the app in real time and the commands between its frames: the script's or the
// terminal's lines in order (a wait, an expect or a kit's command holds the next line back),
// and lines the window's controls hand in at once.
class CommandLoop {
public:
    // how long an expect waits for what it expects
    static constexpr double kExpectSeconds = 10;

    CommandLoop(CommandSource& source, PhoneDevices& devices, ScreenCommands& screen);

    // Answers the exit status: 1 when a script's line failed (a bad line, an expectation
    // not met, a tap on nothing), else 0.
    int run();

    // The app keeps running once the script has ended (or quit), until the window closes.
    void setStay(bool stay) { m_stay = stay; }

    // A line from elsewhere (the controls), run now; false when it is no command.
    bool runLine(const std::string& line, const std::string& from);

private:
    // False when the command failed.
    bool start(const Command& command);
    bool failed(const std::string& why);
    // Whether the expectation, or the kit's command, is met; `failedNow` when the kit's
    // command could not be done.
    bool met(const Command& command, bool& failedNow);

    CommandSource& m_source;
    PhoneDevices& m_devices;
    ScreenCommands& m_screen;
    std::chrono::steady_clock::time_point m_busyUntil;
    // an expect, or a kit's command waiting for its moment and then for its answer
    std::optional<Command> m_expecting;
    bool m_kitDone = false;
    std::chrono::steady_clock::time_point m_expectUntil;
    bool m_quit = false;
    bool m_stay = false;
};
