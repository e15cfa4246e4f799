/*
 * Checks that store::tableInstance gives each class one object, runs its init once, and calls the
 * report function only when init answers false. One struct fails its init and the other passes,
 * with static counters noting the calls. The counters are not set back, so the expected numbers
 * hold for one run of the test in a process.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "store/TableInstance.h"

namespace {

// A table whose table cannot be made: its object is kept all the same.
struct UnmadeTable {
    static std::atomic<int> inits;
    static std::atomic<int> reports;
    static UnmadeTable* instance() {
        return store::tableInstance<UnmadeTable>([] { return new UnmadeTable(); },
                                                 [] { ++reports; });
    }
    // Counts before it fails, so a second init, from a race or a later instance() call, would show
    // as 2.
    bool init() const {
        ++inits;
        return false;
    }
};
std::atomic<int> UnmadeTable::inits{0};
std::atomic<int> UnmadeTable::reports{0};

struct MadeTable {
    static std::atomic<int> reports;
    static MadeTable* instance() {
        return store::tableInstance<MadeTable>([] { return new MadeTable(); }, [] { ++reports; });
    }
    bool init() const { return true; }
};
std::atomic<int> MadeTable::reports{0};

TEST(TableInstanceTest, MadeAndInitialisedOnceWhateverThreadAsksFirst) {
    constexpr int kThreads = 4;
    std::atomic<int> waiting{kThreads};
    std::vector<UnmadeTable*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &waiting, &seen] {
            --waiting;
            // No thread goes on until all four have counted down, which brings the first calls to
            // instance() close together.
            while (waiting.load() > 0) {
                std::this_thread::yield();
            }
            seen[t] = UnmadeTable::instance();
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_NE(nullptr, seen.front());
    for (UnmadeTable* table : seen) {
        EXPECT_EQ(seen.front(), table);
    }
    EXPECT_EQ(seen.front(), UnmadeTable::instance());
    EXPECT_EQ(1, UnmadeTable::inits.load());
    EXPECT_EQ(1, UnmadeTable::reports.load());

    // each class has its own object, and a table that is made tells nothing
    EXPECT_EQ(MadeTable::instance(), MadeTable::instance());
    // The two pointer types are unrelated and compare only as void*.
    EXPECT_NE(static_cast<void*>(MadeTable::instance()), static_cast<void*>(seen.front()));
    EXPECT_EQ(0, MadeTable::reports.load());
}

}  // namespace
