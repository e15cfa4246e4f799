/*
 * Checks PlayAudio, which starts and controls sounds, and PlayManager, which keeps one callback
 * per audio id and runs it when that audio ends. Time moves only through advance(), so a
 * half-second sound ends within a call of 0.6, and the fake backend records what was started and
 * stopped. The managed entries and their lock are static and shared by the tests, so each test
 * ends with StopAll(). Several tests look at the lock itself, since callbacks run while it is held
 * and ends can be reported from another thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "bridge/PlayAudio.h"
#include "bridge/PlayManager.h"
#include "support/AudioFixture.h"

namespace {

using testsupport::AudioTest;

class PlayManagerTest : public AudioTest {
protected:
    // Managed callbacks refer to locals of the test that has just ended, so they are dropped
    // before the base fixture shuts down.
    void TearDown() override {
        PlayManager::StopAll();
        AudioTest::TearDown();
    }

    // Whether another thread could take the lock right now.
    static bool lockIsFree() {
        bool free = false;
        // Asks from a new thread, because a thread that already holds the lock cannot learn from
        // try_lock() whether others could take it. The join makes sure that free is set before it
        // is returned.
        std::thread([&] {
            if (PlayManager::sm_ManageStopMutex.try_lock()) {
                free = true;
                PlayManager::sm_ManageStopMutex.unlock();
            }
        }).join();
        return free;
    }
};

// The states seen here are 1 for playing, 2 for paused and -1 for an id that is unknown or
// stopped.
TEST_F(PlayManagerTest, PlayAudioReportsTheEngineState) {
    EXPECT_EQ(-1, PlayAudio::getState(1000000));
    EXPECT_EQ(-1, PlayAudio::getState(-1));
    const int id = PlayAudio::play(m_oneSecond);
    EXPECT_EQ(1, PlayAudio::getState(id));
    PlayAudio::pause(id);
    EXPECT_EQ(2, PlayAudio::getState(id));
    PlayAudio::resume(id);
    EXPECT_EQ(1, PlayAudio::getState(id));
    PlayAudio::pauseAll();
    EXPECT_EQ(2, PlayAudio::getState(id));
    PlayAudio::resumeAll();
    EXPECT_EQ(1, PlayAudio::getState(id));
    PlayAudio::stop(id);
    EXPECT_EQ(-1, PlayAudio::getState(id));
    EXPECT_EQ(-1, PlayAudio::play(m_dir + "/missing.mp3"));

    // The missing file never got as far as the backend, so only one start is recorded. It shows
    // the defaults of play(): no loop and full volume.
    const auto started = m_backend->started();
    ASSERT_EQ(1u, started.size());
    EXPECT_FALSE(started[0].loop);
    EXPECT_FLOAT_EQ(1.0f, started[0].volume);
}

// The argument does not choose an audio: 0, -1 and 42 all stop both sounds.
TEST_F(PlayManagerTest, StopAllWithAnyArgumentStopsEverything) {
    for (int ignored : {0, -1, 42}) {
        const int first = PlayAudio::play(m_oneSecond);
        const int second = PlayAudio::play(m_halfSecond);
        PlayAudio::stopAll(ignored);
        EXPECT_EQ(-1, PlayAudio::getState(first)) << ignored;
        EXPECT_EQ(-1, PlayAudio::getState(second)) << ignored;
    }
}

TEST_F(PlayManagerTest, ManagingAnIdAgainKeepsOnlyTheLaterCallback) {
    const int id = PlayAudio::play(m_halfSecond);
    std::vector<std::string> calls;
    EXPECT_EQ(id, PlayManager::Manage(id, [&](int, std::string) { calls.push_back("first"); }));
    EXPECT_EQ(id, PlayManager::Manage(id, [&](int audioId, std::string path) {
                  calls.push_back("second " + std::to_string(audioId == id) + " " + path);
              }));
    EXPECT_EQ(1u, PlayManager::managedCount());
    // The half-second sound ends within this step. Its callback gets the id and the path, and the
    // entry is removed, so advancing again calls nothing.
    advance(0.6);
    EXPECT_EQ((std::vector<std::string>{"second 1 " + m_halfSecond}), calls);
    EXPECT_EQ(0u, PlayManager::managedCount());
    advance(1.0);
    EXPECT_EQ(1u, calls.size());
}

TEST_F(PlayManagerTest, StopAllStopsInAscendingIdOrderWithoutCallbacks) {
    std::vector<int> ids;
    for (int i = 0; i < 8; ++i) {
        ids.push_back(PlayAudio::play(m_halfSecond));
    }
    int called = 0;
    // Managed out of order on purpose: the stops below must come as 3, 5, 7, by id and not by time
    // of managing.
    for (int index : {7, 3, 5}) {
        PlayManager::Manage(ids[index], [&](int, std::string) { ++called; });
    }
    PlayManager::StopAll();
    EXPECT_EQ((std::vector<int>{ids[3], ids[5], ids[7]}), m_backend->stopped());
    EXPECT_EQ(0u, PlayManager::managedCount());
    EXPECT_EQ(-1, PlayAudio::getState(ids[3]));
    EXPECT_EQ(1, PlayAudio::getState(ids[4]));  // never managed: still playing

    // an end-of-audio report that comes late finds nothing and leaves the lock free
    PlayManager::_onAudioFinished(ids[5], m_halfSecond);
    advance(1.0);
    EXPECT_EQ(0, called);
    EXPECT_TRUE(lockIsFree());
}

TEST_F(PlayManagerTest, AnAudioStoppedAloneKeepsItsEntryUntilStopAll) {
    const int id = PlayAudio::play(m_halfSecond);
    int called = 0;
    PlayManager::Manage(id, [&](int, std::string) { ++called; });
    // Stopping one audio directly is not an end of audio, so no callback runs and the entry stays
    // behind.
    PlayAudio::stop(id);
    advance(1.0);
    EXPECT_EQ(0, called);
    EXPECT_EQ(1u, PlayManager::managedCount());
    PlayManager::StopAll();
    EXPECT_EQ(0u, PlayManager::managedCount());
}

TEST_F(PlayManagerTest, ACallbackRunsUnderTheLockAndMayManageAndPlayMore) {
    const int first = PlayAudio::play(m_halfSecond);
    const int other = PlayAudio::play(m_oneSecond);
    std::vector<std::string> calls;
    int next = -1;
    // The callback runs under the lock and calls Manage again on the same thread, so the lock must
    // let its owner take it a second time. A plain mutex would not.
    PlayManager::Manage(first, [&](int, std::string) {
        calls.push_back(std::string("first, lock ") + (lockIsFree() ? "free" : "held"));
        PlayAudio::stop(other);
        next = PlayManager::Manage(PlayAudio::play(m_halfSecond),
                                   [&](int, std::string) { calls.push_back("next"); });
        PlayAudio::pause(next);
        PlayAudio::resume(next);
    });
    advance(0.6);
    EXPECT_EQ((std::vector<std::string>{"first, lock held"}), calls);
    EXPECT_EQ(-1, PlayAudio::getState(other));
    EXPECT_EQ(1, PlayAudio::getState(next));
    EXPECT_TRUE(lockIsFree());
    // The second sound starts when the first ends, between 0.5 and 0.6 s, so it is still playing
    // at 0.6 and over by 1.2.
    advance(0.6);
    EXPECT_EQ((std::vector<std::string>{"first, lock held", "next"}), calls);
}

TEST_F(PlayManagerTest, ManagingOnMainWhileEndsArriveElsewhereIsSafe) {
    constexpr int kCount = 200;
    std::vector<int> ids;
    for (int i = 0; i < kCount; ++i) {
        ids.push_back(PlayAudio::play(m_oneSecond));
    }
    // Atomic, because the callbacks count on the ending thread while the main thread counts what
    // it has managed.
    std::atomic<int> called{0};
    std::atomic<int> managed{0};
    std::thread ender([&] {
        // end each audio once main has managed it, from a thread that is not main
        for (int i = 0; i < kCount; ++i) {
            // Waits until managed is greater than i, so entry i exists before its end is reported.
            // An end that came first would find no callback, and the count would fall short.
            while (managed.load() <= i) {
                std::this_thread::yield();
            }
            m_backend->finish(ids[static_cast<size_t>(i)]);
        }
    });
    for (int i = 0; i < kCount; ++i) {
        PlayManager::Manage(ids[static_cast<size_t>(i)], [&](int, std::string) { ++called; });
        // another id managed while ends are being reported
        PlayManager::Manage(1000000 + i, nullptr);
        // Raised only after both Manage calls, as this is what lets the other thread end audio i.
        ++managed;
    }
    ender.join();
    EXPECT_EQ(kCount, called.load());
    // All 200 played ids are gone and the 200 that were never played remain; StopAll() must clear
    // those too.
    EXPECT_EQ(static_cast<size_t>(kCount), PlayManager::managedCount());  // the never-played ids
    PlayManager::StopAll();
    EXPECT_EQ(0u, PlayManager::managedCount());
}

}  // namespace
