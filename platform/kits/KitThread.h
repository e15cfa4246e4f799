// Any thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kits {

// The one thread a kit answers on: work posted runs there in order. Made on first use;
// the destructor lets the queue run out and joins.
class KitThread {
public:
    KitThread() = default;
    KitThread(const KitThread&) = delete;
    KitThread& operator=(const KitThread&) = delete;
    ~KitThread();

    void post(std::function<void()> work);
    // Returns once everything posted so far has run. On the kit's thread it returns at once.
    void waitIdle();
    bool isCurrent() const;

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace kits
