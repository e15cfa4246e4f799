/*
 * Runs posted functions one after another on a single worker thread. One condition variable serves
 * both directions: it wakes the worker for new work or stopping, and wakes waitIdle when an item
 * is done.
 */
#include "kits/KitThread.h"

#include <utility>

namespace kits {

KitThread::~KitThread() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void KitThread::post(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(work));
        if (!m_thread.joinable()) {
            // The new thread blocks on the mutex in run until post releases it, by which time
            // m_thread is set.
            m_thread = std::thread([this] { run(); });
        }
    }
    m_changed.notify_all();
}

void KitThread::waitIdle() {
    if (isCurrent()) {
        return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

bool KitThread::isCurrent() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id();
}

void KitThread::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty()) {
            return;  // stopping, and nothing left
        }
        std::function<void()> work = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        // Unlocked so that the work itself may call post or isCurrent; meanwhile m_busy keeps
        // waitIdle from trusting an empty queue.
        lock.unlock();
        work();
        // Captured objects are destroyed before m_busy drops, so waitIdle also waits for their
        // destructors.
        work = nullptr;
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

}  // namespace kits
