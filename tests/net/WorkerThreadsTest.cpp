#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "net/KeyedMutex.h"
#include "net/WorkerThreads.h"

namespace {

TEST(WorkerThreads, EachWorkRunsOnItsOwnThreadAndIsWaitedFor) {
    std::atomic<int> done{0};
    std::mutex idsMutex;
    std::set<std::thread::id> ids;
    for (int k = 0; k < 8; ++k) {
        net::WorkerThreads::start([&] {
            {
                std::lock_guard<std::mutex> lock(idsMutex);
                ids.insert(std::this_thread::get_id());
            }
            ++done;
        });
    }
    net::WorkerThreads::waitUntilIdle();
    EXPECT_EQ(8, done.load());
    EXPECT_EQ(0u, ids.count(std::this_thread::get_id()));
    EXPECT_EQ(0u, net::WorkerThreads::running());
}

TEST(WorkerThreads, AChainOfWorkersIsWaitedForAsAWhole) {
    std::atomic<int> depth{0};
    std::function<void()> step = [&] {
        if (++depth < 5) {
            net::WorkerThreads::start(step);
        }
    };
    net::WorkerThreads::start(step);
    net::WorkerThreads::waitUntilIdle();
    EXPECT_EQ(5, depth.load());
}

TEST(WorkerThreads, CapturesAreReleasedBeforeTheWaitReturns) {
    auto token = std::make_shared<int>(1);
    std::weak_ptr<int> watch = token;
    net::WorkerThreads::start([held = std::move(token)] { (void)held; });
    net::WorkerThreads::waitUntilIdle();
    EXPECT_TRUE(watch.expired());
}

TEST(KeyedMutex, OneKeyIsSerialisedAndItsLockIsDroppedAfterUse) {
    net::KeyedMutex locks;
    int inside = 0;
    int most = 0;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
        threads.emplace_back([&] {
            for (int n = 0; n < 200; ++n) {
                auto held = locks.lock("same");
                most = std::max(most, ++inside);
                ++counter;
                --inside;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(1, most);
    EXPECT_EQ(800, counter);
    EXPECT_EQ(0u, locks.activeKeys());
}

TEST(KeyedMutex, DifferentKeysDoNotWaitForEachOther) {
    net::KeyedMutex locks;
    auto first = locks.lock("a");
    std::atomic<bool> got{false};
    std::thread other([&] {
        auto second = locks.lock("b");
        got = true;
    });
    other.join();  // would hang if "b" waited for "a"
    EXPECT_TRUE(got.load());
    EXPECT_EQ(1u, locks.activeKeys());
}

}  // namespace
