// Any thread.
#pragma once

#include <mutex>
#include <utility>

namespace engine::audio {

// A value reachable only under its own lock.
template <typename T>
class Guarded {
public:
    Guarded() = default;
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    // `function` runs under the lock: it must not call anything that can take it again.
    template <typename Function>
    auto with(Function&& function) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::forward<Function>(function)(m_value);
    }

    template <typename Function>
    auto with(Function&& function) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::forward<Function>(function)(m_value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

}  // namespace engine::audio
