// Any thread sets; the test's thread waits.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace desktophttp {

// What a handler was called with, and on which thread.
template <typename T>
class Outcome {
public:
    void set(T value) {
        // notified under the lock: the waiter may destroy this as soon as it sees the value
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value = std::move(value);
        m_thread = std::this_thread::get_id();
        ++m_calls;
        m_changed.notify_all();
    }

    // Waits for the handler; the bound only keeps a broken build from hanging.
    T wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        bool arrived = m_changed.wait_for(lock, std::chrono::seconds(60),
                                          [this] { return m_value.has_value(); });
        EXPECT_TRUE(arrived) << "the handler never ran";
        return m_value.value_or(T{});
    }

    bool arrived() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value.has_value();
    }

    std::thread::id thread() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_thread;
    }

    int calls() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<T> m_value;
    std::thread::id m_thread;
    int m_calls = 0;
};

}  // namespace desktophttp
