/*
 * Runs queued functions, per-frame callbacks and timers, driven by one update call per frame.
 * Functions may arrive from other threads, so their queue has a mutex and a condition variable;
 * the update and timer lists have no lock and belong to the main thread. Unscheduling only flags
 * an entry, and flagged ones are erased after the walk, so callbacks can add and remove entries
 * while a list is being walked.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

namespace engine {

void Scheduler::performFunctionInMainThread(std::function<void()> function) {
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_mainThreadFunctions.push_back(std::move(function));
    }
    m_queued.notify_all();
}

bool Scheduler::waitForMainThreadFunctions(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(m_queueMutex);
    // The condition is checked before waiting and after each wake-up, so work already queued
    // returns at once and a spurious wake-up does not end the wait. Nothing is run here.
    return m_queued.wait_until(lock, deadline, [&] { return !m_mainThreadFunctions.empty(); });
}

size_t Scheduler::pendingMainThreadFunctions() const {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_mainThreadFunctions.size();
}

void Scheduler::scheduleUpdate(const void* target, Callback callback) {
    for (auto& update : m_updates) {
        // A flagged entry is not revived: scheduling again after unscheduling adds a new one at
        // the end.
        if (update.target == target && !update.removed) {
            update.callback = std::move(callback);
            return;
        }
    }
    m_updates.push_back(Update{target, std::move(callback)});
}

void Scheduler::unscheduleUpdate(const void* target) {
    for (auto& update : m_updates) {
        if (update.target == target) {
            update.removed = true;
        }
    }
}

void Scheduler::schedule(Callback callback, const void* target, float interval, int repeat,
                         float delay, const std::string& key) {
    unschedule(key, target);
    Timer timer{target, key, std::move(callback), interval, repeat, delay};
    // Marks the timer as newer than a walk in progress, so one added by a timer callback waits for
    // the next frame.
    timer.generation = ++m_generation;
    m_timers.push_back(std::move(timer));
}

void Scheduler::schedule(Callback callback, const void* target, float interval,
                         const std::string& key) {
    schedule(std::move(callback), target, interval, -1, 0.0f, key);
}

void Scheduler::scheduleOnce(Callback callback, const void* target, float delay,
                             const std::string& key) {
    schedule(std::move(callback), target, 0.0f, 0, delay, key);
}

void Scheduler::unschedule(const std::string& key, const void* target) {
    for (auto& timer : m_timers) {
        if (timer.target == target && timer.key == key) {
            timer.removed = true;
        }
    }
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return std::any_of(m_timers.begin(), m_timers.end(), [&](const Timer& timer) {
        return timer.target == target && timer.key == key && !timer.removed;
    });
}

void Scheduler::unscheduleAllForTarget(const void* target) {
    unscheduleUpdate(target);
    for (auto& timer : m_timers) {
        if (timer.target == target) {
            timer.removed = true;
        }
    }
}

void Scheduler::unscheduleAll() {
    for (auto& update : m_updates) {
        update.removed = true;
    }
    for (auto& timer : m_timers) {
        timer.removed = true;
    }
}

void Scheduler::update(float dt) {
    runMainThreadFunctions();
    runUpdates(dt);
    runTimers(dt);
}

void Scheduler::runMainThreadFunctions() {
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // Swapping lets the functions run without the lock. One that queues more work would
        // otherwise deadlock; its addition waits for the next run.
        functions.swap(m_mainThreadFunctions);
    }
    for (auto& function : functions) {
        function();
    }
}

void Scheduler::discardMainThreadFunctions() {
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        functions.swap(m_mainThreadFunctions);
    }
    // released here, outside the lock: a function's captures may hand more work over
}

void Scheduler::runUpdates(float dt) {
    // callbacks may add or remove updates: walk by index over what existed at the start
    const size_t count = m_updates.size();
    for (size_t i = 0; i < count && i < m_updates.size(); ++i) {
        if (!m_updates[i].removed) {
            // Copied, because the call may grow the vector and move the callback that is running.
            Callback callback = m_updates[i].callback;
            callback(dt);
        }
    }
    std::erase_if(m_updates, [](const Update& update) { return update.removed; });
}

void Scheduler::runTimers(float dt) {
    const unsigned lastGeneration = m_generation;
    for (size_t i = 0; i < m_timers.size(); ++i) {
        if (m_timers[i].removed || m_timers[i].generation > lastGeneration) {
            continue;
        }
        Timer& timer = m_timers[i];
        timer.elapsed += dt;
        // The first call waits for delay plus interval, later ones for the interval alone. The
        // small tolerance below lets frame deltas that add up just short of the time still count.
        const float due = timer.started ? timer.interval : timer.delay + timer.interval;
        if (timer.elapsed + 1e-6f < due) {
            continue;
        }
        const float elapsed = timer.elapsed;
        // The first call carries its overshoot over: with delay 1 and interval 0.5, an elapsed 1.6
        // leaves 0.1. Later calls start again from 0.
        timer.elapsed = timer.started || due <= 0 ? 0 : timer.elapsed - due;
        timer.started = true;
        // Read before the decrement: repeat 2 fires at 2, 1 and 0, three calls in all, while -1
        // stays as it is and never ends.
        const bool last = timer.repeat == 0;
        if (timer.repeat > 0) {
            --timer.repeat;
        }
        if (last) {
            // Flagged before the call, so the callback finds its key free and can schedule it
            // again; after the call the reference may dangle.
            timer.removed = true;
        }
        Callback callback = timer.callback;  // the vector may grow inside the call
        callback(elapsed);
    }
    std::erase_if(m_timers, [](const Timer& timer) { return timer.removed; });
}

}  // namespace engine
