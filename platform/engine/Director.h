// Main thread only. getScheduler()->performFunctionInMainThread may be called from any thread.
#pragma once

#include <thread>

#include "engine/Scheduler.h"

namespace engine {

// Owns the clock and runs frames. Headless, a frame advances the clock by the
// frame interval; tests drive frames and never sleep.
class Director {
public:
    static Director* getInstance();

    Scheduler* getScheduler() { return &m_scheduler; }

    // One frame: the scheduler's work (handed-over functions first), then the
    // release of what the frame let go. Nothing runs while animation is stopped.
    void mainLoop();
    void runFrames(int count);
    // Runs frames until at least `seconds` of engine time have passed.
    void advance(double seconds);

    double getTotalTime() const { return m_totalTime; }
    unsigned long getTotalFrames() const { return m_totalFrames; }

    void setAnimationInterval(double interval) { m_animationInterval = interval; }
    double getAnimationInterval() const { return m_animationInterval; }
    void startAnimation() { m_animating = true; }
    void stopAnimation() { m_animating = false; }
    bool isAnimating() const { return m_animating; }

    // The thread that created the director is the main thread.
    bool isMainThread() const { return std::this_thread::get_id() == m_mainThread; }

private:
    Director();

    Scheduler m_scheduler;
    std::thread::id m_mainThread;
    double m_animationInterval = 1.0 / 60.0;
    double m_totalTime = 0;
    unsigned long m_totalFrames = 0;
    bool m_animating = true;
};

}  // namespace engine
