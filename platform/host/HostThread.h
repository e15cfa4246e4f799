// Any thread, except that waitIdle must not be called from the host thread itself.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace host {

// One thread of the host's own: runs posted functions one after another, in order, the way
// the host's looper delivers broadcasts and device reports.
class HostThread {
public:
    HostThread();
    ~HostThread();  // runs what is still queued, then ends the thread
    HostThread(const HostThread&) = delete;
    HostThread& operator=(const HostThread&) = delete;

    void post(std::function<void()> function);
    // Returns once everything posted so far, and whatever that posted in turn, has run.
    void waitIdle();
    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_queue;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace host
