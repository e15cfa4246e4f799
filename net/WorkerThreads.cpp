#include "net/WorkerThreads.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/core/Log.h"

namespace net {

namespace {

struct Workers {
    std::mutex mutex;
    std::condition_variable idle;
    size_t running = 0;
};

Workers& workers() {
    // never destroyed: detached workers may still be finishing while the process exits
    static Workers* instance = new Workers;
    return *instance;
}

void finished() {
    Workers& state = workers();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (--state.running == 0) {
        state.idle.notify_all();
    }
}

}  // namespace

void WorkerThreads::start(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(workers().mutex);
        ++workers().running;
    }
    auto job = std::make_shared<std::function<void()>>(std::move(work));
    try {
        std::thread([job] {
            (*job)();
            // the job's captures (a request object, say) go before the count drops
            *job = nullptr;
            finished();
        }).detach();
    } catch (const std::system_error& error) {
        // no thread to be had: late on this thread is better than a lost answer
        engine::logf(engine::LogPriority::Error, "main", "worker thread not started: %s",
                     error.what());
        (*job)();
        *job = nullptr;
        finished();
    }
}

void WorkerThreads::waitUntilIdle() {
    Workers& state = workers();
    std::unique_lock<std::mutex> lock(state.mutex);
    state.idle.wait(lock, [&] { return state.running == 0; });
}

size_t WorkerThreads::running() {
    std::lock_guard<std::mutex> lock(workers().mutex);
    return workers().running;
}

}  // namespace net
