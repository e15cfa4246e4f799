// Any thread.
#pragma once

#include <mutex>
#include <utility>

namespace service {

// A value reachable only under its own lock.
template <typename T>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value) : m_value(std::move(value)) {}

    // The lock is held while `function` runs, so it must not call with() on the same object: the
    // mutex is not recursive. A reference to the value must not be returned, since it would
    // outlive the lock.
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
    T m_value;
};

}  // namespace service
