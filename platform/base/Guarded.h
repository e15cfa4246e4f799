// Any thread.
#pragma once

#include <mutex>
#include <utility>

namespace base {

// A value reachable only under its own lock.
template <typename T>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value) : m_value(std::move(value)) {}
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    T get() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }

    void set(T value) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value = std::move(value);
    }

    // `function` runs under the lock: it must not call anything that can take it again.
    template <typename Function>
    decltype(auto) with(Function&& function) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::forward<Function>(function)(m_value);
    }

    template <typename Function>
    decltype(auto) with(Function&& function) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::forward<Function>(function)(m_value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

}  // namespace base
