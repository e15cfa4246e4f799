// Any thread.
#pragma once

#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/NativeRegistry.h"

namespace hosttest {

// Registers natives that record each call: which native, its arguments, on which thread.
class NativeRecorder {
public:
    struct Received {
        std::string name;
        host::NativeArguments arguments;
        std::thread::id thread;
    };

    // Takes over each listed native: a handler registered earlier for the same class and name is
    // replaced.
    explicit NativeRecorder(std::initializer_list<host::NativeMethod> methods)
        : m_methods(methods) {
        for (const auto& method : m_methods) {
            const std::string name = method.name;
            // The handler keeps a plain pointer to this recorder, so the recorder must stay alive
            // until its destructor unregisters it.
            host::registerNative(method, [this, name](const host::NativeArguments& arguments) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_received.push_back(Received{name, arguments, std::this_thread::get_id()});
                }
                // Notified after the lock is released, so a woken waiter can take the mutex at
                // once.
                m_changed.notify_all();
            });
        }
    }

    ~NativeRecorder() {
        // Done before the members are destroyed, so that later calls no longer find a handler
        // pointing here.
        for (const auto& method : m_methods) {
            host::unregisterNative(method.className, method.name);
        }
    }

    std::vector<Received> received() const {
        // Returning a copy lets the caller walk the calls unlocked while more arrive.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

    std::vector<std::string> names() const {
        std::vector<std::string> names;
        for (const auto& entry : received()) {
            names.push_back(entry.name);
        }
        return names;
    }

    // Waits until `count` calls have arrived (or a generous while has passed).
    bool waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition is tested before sleeping, so calls that already came count. False means
        // 30 seconds passed with fewer than `count`.
        return m_changed.wait_for(lock, std::chrono::seconds(30),
                                  [&] { return m_received.size() >= count; });
    }

private:
    std::vector<host::NativeMethod> m_methods;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Received> m_received;
};

}  // namespace hosttest
