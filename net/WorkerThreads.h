// Any thread; waitUntilIdle never from a worker itself.
#pragma once

#include <cstddef>
#include <functional>

namespace net {

// Every answer, cache hit and download completion runs on a new detached thread
// started here. Callers never wait; tests (and an orderly shutdown) can wait until
// every worker has finished.
class WorkerThreads {
public:
    static void start(std::function<void()> work);

    // Returns once no worker runs; a worker that starts another keeps the count up,
    // so a chain of them is waited for as a whole.
    static void waitUntilIdle();

    static size_t running();
};

}  // namespace net
