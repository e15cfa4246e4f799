/*
 * Checks the scheduler from two sides: functions queued from other threads, which wait for the
 * main loop, and timers and updates tied to a target, which follow the director's clock. There is
 * no fixture, and the tests share the one director, so a test has to unschedule its targets,
 * restart the animation or restore the interval before it ends. The callbacks capture locals by
 * reference and must not stay behind in the scheduler.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/core/Director.h"

namespace {

TEST(Scheduler, FunctionsFromOtherThreadsRunOnTheMainThreadInOrder) {
    auto* director = engine::Director::getInstance();
    std::vector<int> order;
    bool allOnMain = true;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            // The loop is over when this runs, so i is captured by value; the other captures
            // outlive the call in the test body.
            director->getScheduler()->performFunctionInMainThread([&, i] {
                allOnMain = allOnMain && director->isMainThread();
                order.push_back(i);
            });
        }
    });
    worker.join();
    // The worker has finished, yet nothing has run: queueing alone does not call a function.
    EXPECT_TRUE(order.empty());
    director->mainLoop();
    EXPECT_EQ((std::vector<int>{0, 1, 2}), order);
    EXPECT_TRUE(allOnMain);
}

TEST(Scheduler, DiscardedFunctionsNeverRunAndLaterOnesDo) {
    auto* director = engine::Director::getInstance();
    std::vector<int> ran;
    std::thread worker([&] {
        director->getScheduler()->performFunctionInMainThread([&] { ran.push_back(1); });
        director->getScheduler()->performFunctionInMainThread([&] { ran.push_back(2); });
    });
    worker.join();
    director->getScheduler()->discardMainThreadFunctions();
    EXPECT_EQ(0u, director->getScheduler()->pendingMainThreadFunctions());
    // Queued after the discard, this one shows that the queue still works; the second loop below
    // shows that it runs just once.
    director->getScheduler()->performFunctionInMainThread([&] { ran.push_back(3); });
    director->mainLoop();
    director->mainLoop();
    EXPECT_EQ((std::vector<int>{3}), ran);
}

TEST(Scheduler, TimerRunsOnceAfterItsDelayAndUpdatesEveryFrame) {
    auto* director = engine::Director::getInstance();
    int target = 0;
    int fired = 0;
    int updates = 0;
    // The address of target is the key under which the timer and the update are later found and
    // removed.
    director->getScheduler()->scheduleOnce([&](float) { ++fired; }, &target, 0.5f, "once");
    director->getScheduler()->scheduleUpdate(&target, [&](float) { ++updates; });
    // 0.4 s is short of the 0.5 s delay; the next 0.15 s brings the clock to 0.55 s.
    director->advance(0.4);
    EXPECT_EQ(0, fired);
    director->advance(0.15);
    EXPECT_EQ(1, fired);
    director->advance(1.0);
    EXPECT_EQ(1, fired);
    EXPECT_FALSE(director->getScheduler()->isScheduled("once", &target));
    // 0.4 + 0.15 + 1.0 = 1.55 s is about 93 frames of 1/60 s, so 90 leaves room for rounding.
    EXPECT_GE(updates, 90);
    director->getScheduler()->unscheduleAllForTarget(&target);
    const int before = updates;
    director->runFrames(3);
    EXPECT_EQ(before, updates);
}

TEST(Scheduler, HandedOverFunctionsRunWhileAnimationIsStoppedButNothingElseDoes) {
    auto* director = engine::Director::getInstance();
    int ran = 0;
    int updates = 0;
    int target = 0;
    director->getScheduler()->scheduleUpdate(&target, [&](float) { ++updates; });
    director->stopAnimation();
    const double before = director->getTotalTime();
    std::thread host(
        [&] { director->getScheduler()->performFunctionInMainThread([&] { ++ran; }); });
    host.join();
    director->runFrames(5);
    EXPECT_EQ(1, ran);
    EXPECT_EQ(0, updates);
    EXPECT_EQ(before, director->getTotalTime());
    director->startAnimation();
    director->mainLoop();
    EXPECT_EQ(1, ran);
    EXPECT_EQ(1, updates);
    director->getScheduler()->unscheduleUpdate(&target);
    director->mainLoop();
}

// In real time the main loop does not wait for the next frame to run work handed to it: with
// the next frame a minute away, work queued from another thread runs at once.
TEST(Scheduler, RealTimeLoopWakesForHandedOverWork) {
    using Clock = std::chrono::steady_clock;
    auto* director = engine::Director::getInstance();
    director->setAnimationInterval(60.0);
    std::atomic<bool> ran{false};
    std::atomic<bool> looping{false};
    std::thread host([&] {
        // Waits for the first call of the loop's condition, so the work is queued while the loop
        // is under way and not before it.
        while (!looping) {
            std::this_thread::yield();
        }
        director->getScheduler()->performFunctionInMainThread([&] { ran = true; });
    });
    const unsigned long frames = director->getTotalFrames();
    // The deadline falls before the next frame at 60 s, so a loop that slept until that frame
    // would miss it.
    const auto deadline = Clock::now() + std::chrono::seconds(50);
    director->runUntil(deadline, [&] {
        looping = true;
        return ran.load();
    });
    host.join();
    EXPECT_TRUE(ran);
    EXPECT_LT(Clock::now(), deadline);
    EXPECT_LE(director->getTotalFrames(), frames + 1);  // no frame but a first one
    // The director is shared, so the usual interval is put back for later tests.
    director->setAnimationInterval(1.0 / 60.0);
}

}  // namespace
