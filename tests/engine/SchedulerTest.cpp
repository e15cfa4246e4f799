#include <gtest/gtest.h>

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
            director->getScheduler()->performFunctionInMainThread([&, i] {
                allOnMain = allOnMain && director->isMainThread();
                order.push_back(i);
            });
        }
    });
    worker.join();
    EXPECT_TRUE(order.empty());
    director->mainLoop();
    EXPECT_EQ((std::vector<int>{0, 1, 2}), order);
    EXPECT_TRUE(allOnMain);
}

TEST(Scheduler, TimerRunsOnceAfterItsDelayAndUpdatesEveryFrame) {
    auto* director = engine::Director::getInstance();
    int target = 0;
    int fired = 0;
    int updates = 0;
    director->getScheduler()->scheduleOnce([&](float) { ++fired; }, &target, 0.5f, "once");
    director->getScheduler()->scheduleUpdate(&target, [&](float) { ++updates; });
    director->advance(0.4);
    EXPECT_EQ(0, fired);
    director->advance(0.15);
    EXPECT_EQ(1, fired);
    director->advance(1.0);
    EXPECT_EQ(1, fired);
    EXPECT_FALSE(director->getScheduler()->isScheduled("once", &target));
    EXPECT_GE(updates, 90);
    director->getScheduler()->unscheduleAllForTarget(&target);
    const int before = updates;
    director->runFrames(3);
    EXPECT_EQ(before, updates);
}

TEST(Scheduler, NothingRunsWhileAnimationIsStopped) {
    auto* director = engine::Director::getInstance();
    int ran = 0;
    director->stopAnimation();
    director->getScheduler()->performFunctionInMainThread([&] { ++ran; });
    director->runFrames(5);
    EXPECT_EQ(0, ran);
    director->startAnimation();
    director->mainLoop();
    EXPECT_EQ(1, ran);
}

}  // namespace
