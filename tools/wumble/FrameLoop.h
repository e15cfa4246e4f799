// Main thread only.
#pragma once

#include <chrono>
#include <functional>

// The engine's real-time frames with what else the program runs on the main thread between
// them (GTK and the web view, the window): one place that every wait of the program goes
// through.
class FrameLoop {
public:
    using Clock = std::chrono::steady_clock;

    // Runs after each frame and each piece of handed-over work; answers false once the
    // program should leave (the window was closed).
    static void setEachTurn(std::function<bool()> eachTurn);

    // Runs the app until `deadline`, or until `done` (asked after each turn) answers true;
    // false when the turn said to leave.
    static bool runUntil(Clock::time_point deadline, const std::function<bool()>& done = nullptr);
    // The same, for one frame interval.
    static bool runFrame();
    static bool leaving();
};
