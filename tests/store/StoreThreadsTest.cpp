/*
 * Tests the store under concurrent use, from three sides. Several threads write and read their own
 * rows and must find each of them; reads must wait while another thread holds the store's lock;
 * and in a fresh process, threads that ask for the singletons together must all get the same ones.
 * Worker threads record their findings in shared variables, and the checks on those run in the
 * thread that started them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "StoreTest.h"
#include "store/DataTableCard.h"
#include "store/DataTableCardAudio.h"
#include "store/DataTableCardBatch.h"
#include "store/DataTableFile.h"
#include "store/DataTableKeyValue.h"
#include "store/DataTableUser.h"
#include "store/DataTableWebServiceDataCache.h"

namespace {

class StoreThreadsTest : public StoreTest {};

TEST_F(StoreThreadsTest, OperationsFromManyThreadsKeepEveryRow) {
    constexpr int kThreads = 4;
    constexpr int kRows = 60;
    // Stored before the threads start and not changed afterwards, so each later read of the active
    // user must give this token.
    ASSERT_TRUE(DataTableUser::instance()->insert(
        DataUserInfo("u1", "n", "l", 1, "b", "h", "shared-token", DataUserInfo::Phone, true)));
    // Workers only count mismatches here; the total is checked once after the joins.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            const std::string group = std::string("g").append(std::to_string(t));
            for (int i = 0; i < kRows; ++i) {
                // The ranges do not overlap as long as kRows stays at 1000 or less: thread 2 at
                // row 5 uses tag 2005 and id "c2005". A shared tag number would make the look-up
                // by tag come back empty.
                int rfid = t * 1000 + i;
                const std::string id = std::string("c").append(std::to_string(rfid));
                if (!DataTableCard::instance()->insert(DataCardInfo(id, group, rfid, "", ""))) {
                    ++wrong;
                }
                if (DataTableCard::instance()->find(rfid).id != id) {
                    ++wrong;
                }
                // The key contains the card id, so no other thread can overwrite the value between
                // the set and the get.
                std::string key = "CheckoutCardAudioUpdate" + id;
                DataTableKeyValue::instance()->set(DataKeyValueInfo(key, i % 2 == 0, 0));
                if (DataTableKeyValue::instance()->get(key).getBooleanValue() != (i % 2 == 0)) {
                    ++wrong;
                }
                if (DataTableUser::instance()->getActivation().token != "shared-token") {
                    ++wrong;
                }
                // The group belongs to this thread alone, so its size is exact whatever the others
                // do: after i = 4 it must be 5.
                if (DataTableCard::instance()->list(group).size() != static_cast<size_t>(i + 1)) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(0, wrong.load());
    // Four threads with 60 rows each must leave 240 cards.
    EXPECT_EQ(static_cast<size_t>(kThreads * kRows), DataTableCard::instance()->list("").size());
}

// Every read of the store takes the store's lock itself: while another thread holds it, none
// gets through, and all of them do once it is let go.
TEST_F(StoreThreadsTest, EveryReadWaitsWhileTheStoresLockIsHeld) {
    ASSERT_TRUE(DataTableCard::instance()->insert(DataCardInfo("c1", "g", 7, "", "")));
    // The results are dropped and many of the ids do not exist, because only the moment at which
    // each read returns matters.
    const std::vector<std::pair<const char*, std::function<void()>>> reads = {
        {"card list", [] { DataTableCard::instance()->list(""); }},
        {"card list with covers", [] { DataTableCard::instance()->listWithCovers(""); }},
        {"card by id", [] { DataTableCard::instance()->find("c1"); }},
        {"card by tag", [] { DataTableCard::instance()->find(7); }},
        {"audio list", [] { DataTableCardAudio::instance()->list("c1"); }},
        {"audio", [] { DataTableCardAudio::instance()->find("a1"); }},
        {"group list", [] { DataTableCardBatch::instance()->list(); }},
        {"group", [] { DataTableCardBatch::instance()->find("g"); }},
        {"file list", [] { DataTableFile::instance()->list(); }},
        {"file", [] { DataTableFile::instance()->find("f1"); }},
        {"file by source", [] { DataTableFile::instance()->findBySourceUrl("u"); }},
        {"key", [] { DataTableKeyValue::instance()->get("k"); }},
        {"user list", [] { DataTableUser::instance()->list(); }},
        {"user", [] { DataTableUser::instance()->find("u1"); }},
        {"active user", [] { DataTableUser::instance()->getActivation(); }},
        {"cached answer", [] { DataTableWebServiceDataCache::instance()->find("u"); }},
        {"rows", [] { DataBase::instance()->query("SELECT * FROM table_card"); }},
    };
    // Guards started and done. It is separate from the store's lock, so threads can report while
    // that one is held.
    std::mutex mutex;
    std::condition_variable changed;
    size_t started = 0;
    std::vector<std::string> done;
    std::vector<std::thread> threads;
    {
        // Held until the end of this block. The joins must stay outside it, since the readers
        // cannot finish before the lock is released.
        std::unique_lock<std::mutex> store(DataBase::sm_mutex);
        for (const auto& [name, read] : reads) {
            // The name and the function are copied by init-captures, because C++17 lambdas cannot
            // capture structured bindings directly.
            threads.emplace_back([&, name = name, read = read] {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    // Counted before the read, as the read itself is expected to block.
                    ++started;
                }
                changed.notify_all();
                read();
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    done.push_back(name);
                }
                changed.notify_all();
            });
        }
        std::unique_lock<std::mutex> lock(mutex);
        // Waiting for all threads to start first keeps the time spent creating them out of the 200
        // milliseconds below.
        changed.wait(lock, [&] { return started == reads.size(); });
        // given the time they need on their own, all of them would be done by now
        changed.wait_for(lock, std::chrono::milliseconds(200),
                         [&] { return done.size() == reads.size(); });
        // A read that did not take the lock would have put its name into done by now, and the
        // failure message shows which one it was. When the check holds, the full 200 milliseconds
        // pass.
        EXPECT_EQ(std::vector<std::string>(), done) << "read while the lock was held";
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // No lock is needed here, as all the threads that write to done have been joined.
    EXPECT_EQ(reads.size(), done.size());
}

// The first use of every table, asked for by several threads at once in a fresh process.
std::string firstUseFromManyThreads() {
    constexpr int kThreads = 6;
    // Works as a starting gate: each thread takes one off and spins until the count is 0, so the
    // first instance() calls happen as close together as possible.
    std::atomic<int> waiting{kThreads};
    // Sized in advance so that each thread fills its own element without a lock.
    std::vector<std::set<const void*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &waiting, &seen] {
            --waiting;
            while (waiting.load() > 0) {
                std::this_thread::yield();
            }
            // The list is evaluated from left to right, so the tables are asked for before the
            // database itself. The set drops equal addresses, so eight different objects give a
            // size of 8.
            seen[t] = {DataTableWebServiceDataCache::instance(),
                       DataTableCard::instance(),
                       DataTableKeyValue::instance(),
                       DataTableUser::instance(),
                       DataTableFile::instance(),
                       DataTableCardAudio::instance(),
                       DataTableCardBatch::instance(),
                       DataBase::instance()};
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& pointers : seen) {
        // Each thread must have the same eight addresses as the first one.
        if (pointers != seen.front() || pointers.size() != 8) {
            return "threads saw different instances";
        }
    }
    // Seven table classes were used, so seven tables are expected in the new database; any other
    // number is reported.
    auto tables = StoreTest::rawQuery("SELECT name FROM sqlite_master WHERE type='table'");
    return tables.size() == 7 ? "first use: ok" : "tables made: " + std::to_string(tables.size());
}

// Does not use the fixture, whose SetUp would create the instances in the child before the threads
// could compete for them.
TEST(StoreFirstUseTest, EachInstanceIsMadeOnceWhenThreadsAskTogether) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, where nothing is made yet
    // The exit code is 0 in either case, so the text on stderr decides the result.
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "%s\n", firstUseFromManyThreads().c_str());
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^first use: ok\n$");
}

}  // namespace
