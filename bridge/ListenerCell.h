// Any thread enters; close runs on one thread at a time (the main thread).
#pragma once

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// The callbacks of one listener, entered by the threads that call them. Once closed, no call
// starts, and close returns only when no other thread is still inside: after that the owner
// may go. A call on the closing thread itself (a callback that destroys its own listener, or
// another listener, up the stack) is left to finish; the cell outlives it through the
// caller's reference.
template <typename Callbacks>
class ListenerCell {
public:
    explicit ListenerCell(Callbacks callbacks) : m_callbacks(std::move(callbacks)) {}
    ListenerCell(const ListenerCell&) = delete;
    ListenerCell& operator=(const ListenerCell&) = delete;

    // Runs `call` with the callbacks unless the cell is closed; answers whether it ran.
    template <typename Call>
    bool enter(Call&& call) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_open) {
                return false;
            }
            m_callers.push_back(std::this_thread::get_id());
        }
        Leave leave{this};
        std::forward<Call>(call)(m_callbacks);
        return true;
    }

    void close() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_open = false;
        const std::thread::id self = std::this_thread::get_id();
        m_left.wait(lock, [&] {
            return std::all_of(m_callers.begin(), m_callers.end(),
                               [&](std::thread::id caller) { return caller == self; });
        });
    }

private:
    struct Leave {
        ListenerCell* cell;
        ~Leave() { cell->leave(); }
    };

    void leave() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_callers.erase(
                std::find(m_callers.begin(), m_callers.end(), std::this_thread::get_id()));
        }
        m_left.notify_all();
    }

    const Callbacks m_callbacks;
    std::mutex m_mutex;
    std::condition_variable m_left;
    bool m_open = true;
    std::vector<std::thread::id> m_callers;  // one entry per call in progress
};
