// Main thread only, except performFunctionInMainThread, which any thread may call.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

// Runs the per-frame work of the engine: first the functions handed over from
// other threads, then the per-frame updates, then the timers.
class Scheduler {
public:
    using Callback = std::function<void(float dt)>;

    // Queued; runs on the main thread in order: at the start of the next frame, or sooner
    // when the main loop waits for work (waitForMainThreadFunctions).
    void performFunctionInMainThread(std::function<void()> function);
    // Runs the functions queued so far (main thread).
    void runMainThreadFunctions();
    // Drops the functions queued so far without running them (main thread): what was handed to
    // an application that has stopped since is nobody's.
    void discardMainThreadFunctions();
    // Blocks until a function is queued or `deadline` passes; answers whether one is queued.
    bool waitForMainThreadFunctions(std::chrono::steady_clock::time_point deadline);

    // One update per target, called every frame with the frame's delta.
    void scheduleUpdate(const void* target, Callback callback);
    void unscheduleUpdate(const void* target);

    // A timer: called when `interval` seconds have passed (every frame when 0),
    // `repeat` more times after the first (-1 forever), after an initial `delay`.
    // A timer with the same key and target replaces the old one.
    void schedule(Callback callback, const void* target, float interval, int repeat, float delay,
                  const std::string& key);
    void schedule(Callback callback, const void* target, float interval, const std::string& key);
    void scheduleOnce(Callback callback, const void* target, float delay, const std::string& key);
    void unschedule(const std::string& key, const void* target);
    bool isScheduled(const std::string& key, const void* target) const;
    void unscheduleAllForTarget(const void* target);
    void unscheduleAll();

    // One frame's worth of work.
    void update(float dt);

    size_t pendingMainThreadFunctions() const;

private:
    struct Update {
        const void* target;
        Callback callback;
        bool removed = false;
    };
    struct Timer {
        const void* target;
        std::string key;
        Callback callback;
        float interval;
        int repeat;  // -1 forever
        float delay;
        float elapsed = 0;
        bool started = false;
        bool removed = false;
        unsigned generation = 0;
    };

    void runUpdates(float dt);
    void runTimers(float dt);

    mutable std::mutex m_queueMutex;
    std::condition_variable m_queued;
    std::vector<std::function<void()>> m_mainThreadFunctions;

    std::vector<Update> m_updates;
    std::vector<Timer> m_timers;
    unsigned m_generation = 0;
};

}  // namespace engine
