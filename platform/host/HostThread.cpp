/*
 * Runs posted functions in order on a single thread, with the mutex released during each one so
 * that it may post more.
 */
#include "host/HostThread.h"

namespace host {

// m_thread is declared last, so the mutex, conditions and flags exist before run touches them.
HostThread::HostThread() : m_thread([this] { run(); }) {}

HostThread::~HostThread() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void HostThread::post(std::function<void()> function) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(function));
    }
    m_wake.notify_all();
}

void HostThread::waitIdle() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // An empty queue is not enough: the function taken last may still be running and may post
    // more.
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_running; });
}

void HostThread::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty()) {
            return;  // stopping, and nothing left to run
        }
        std::function<void()> function = std::move(m_queue.front());
        m_queue.pop_front();
        m_running = true;
        lock.unlock();
        function();
        function = nullptr;  // what it holds goes before the host counts as idle
        lock.lock();
        m_running = false;
        if (m_queue.empty()) {
            m_idle.notify_all();
        }
    }
}

}  // namespace host
