#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "StoreTest.h"
#include "store/DataBase.h"
#include "store/DataBaseTransaction.h"
#include "store/DataTableCard.h"
#include "store/DataTableKeyValue.h"

namespace {

class DataBaseTransactionTest : public StoreTest {
protected:
    // A row that breaks a deferred foreign key: the COMMIT of a transaction holding it fails,
    // and SQLite keeps that transaction open.
    static void prepareFailingCommit() {
        auto* database = DataBase::instance();
        ASSERT_TRUE(database->exec("PRAGMA foreign_keys=ON"));
        ASSERT_TRUE(database->exec("CREATE TABLE test_parent(id TEXT PRIMARY KEY)"));
        ASSERT_TRUE(database->exec(
            "CREATE TABLE test_child(parent TEXT REFERENCES test_parent(id) DEFERRABLE "
            "INITIALLY DEFERRED)"));
    }
    static bool breakCommit() {
        return DataBase::instance()->exec("INSERT INTO test_child VALUES('nobody')");
    }

    // Card ids as a connection of its own sees them: only what was committed.
    static std::vector<std::string> committedCardIds() {
        std::vector<std::string> ids;
        sqlite3* connection = nullptr;
        if (sqlite3_open_v2(DataBase::filePath().c_str(), &connection, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK) {
            sqlite3_close(connection);
            ADD_FAILURE() << "the database file did not open";
            return ids;
        }
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(connection, "SELECT id FROM table_card ORDER BY id", -1, &statement,
                           nullptr);
        while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
            ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
        sqlite3_close(connection);
        return ids;
    }
};

TEST_F(DataBaseTransactionTest, ItsOwnTableOperationsRunInsideAndCommitTogether) {
    {
        DataBaseTransaction transaction;
        ASSERT_TRUE(DataTableCard::instance()->insert(DataCardInfo("c1", "g", 1, "", "")));
        EXPECT_EQ(DataTableCard::instance()->find(1).id, "c1");  // its reads see its writes
        ASSERT_TRUE(DataTableCard::instance()->update(DataCardInfo("c1", "g", 2, "", "")));
        EXPECT_EQ(DataTableCard::instance()->list("g").size(), 1u);
        EXPECT_TRUE(committedCardIds().empty());
        DataBaseTransaction inner;  // part of the outer one
        EXPECT_TRUE(inner.commit());
        EXPECT_TRUE(committedCardIds().empty());
        EXPECT_TRUE(transaction.commit());
    }
    EXPECT_EQ(committedCardIds(), std::vector<std::string>{"c1"});
    EXPECT_EQ(DataTableCard::instance()->find("c1").rfid, 2);
}

// Another thread writes while a transaction is open; the transaction then fails to commit.
// The other thread's row is not part of it: it waits, and is stored once the transaction has
// rolled back, and nothing runs inside a transaction left open afterwards.
TEST_F(DataBaseTransactionTest, AnotherThreadsWriteWaitsAndOutlivesAFailedCommit) {
    prepareFailingCommit();
    std::mutex mutex;
    std::condition_variable changed;
    bool writerStarted = false;
    bool writerDone = false;
    std::thread writer;
    bool writtenDuringTheTransaction = false;
    {
        DataBaseTransaction transaction;
        ASSERT_TRUE(DataTableCard::instance()->insert(DataCardInfo("inside", "g", 1, "", "")));
        ASSERT_TRUE(breakCommit());
        writer = std::thread([&] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                writerStarted = true;
            }
            changed.notify_all();
            EXPECT_TRUE(DataTableCard::instance()->insert(DataCardInfo("outside", "g", 2, "", "")));
            EXPECT_TRUE(DataTableKeyValue::instance()->set(DataKeyValueInfo("writer", true, 0)));
            {
                std::lock_guard<std::mutex> lock(mutex);
                writerDone = true;
            }
            changed.notify_all();
        });
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return writerStarted; });
        // the writer must not get through while the transaction is open; given the time it
        // needs to write on its own, it would be done by now
        writtenDuringTheTransaction =
            changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return writerDone; });
        lock.unlock();
        EXPECT_FALSE(transaction.commit());
    }
    writer.join();
    EXPECT_FALSE(writtenDuringTheTransaction);
    EXPECT_EQ(committedCardIds(), std::vector<std::string>{"outside"});
    EXPECT_TRUE(DataTableKeyValue::instance()->get("writer").getBooleanValue());

    // this thread's next statement stands alone too
    ASSERT_TRUE(DataTableCard::instance()->insert(DataCardInfo("after", "g", 3, "", "")));
    EXPECT_EQ(committedCardIds(), (std::vector<std::string>{"after", "outside"}));
}

// Readers and writers of other threads while transactions come and go on two more threads:
// every row of every thread is kept, and no one waits for ever.
TEST_F(DataBaseTransactionTest, TransactionsAndOtherThreadsStatementsInterleaveSafely) {
    constexpr int kRounds = 40;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < kRounds; ++i) {
                DataBaseTransaction transaction;
                const int rfid = 10000 * (t + 1) + i;
                DataTableCard::instance()->insert(
                    DataCardInfo(std::string("t").append(std::to_string(rfid)), "t", rfid, "", ""));
                if (DataTableCard::instance()->find(rfid).id.empty()) {
                    ++wrong;
                }
                if (!transaction.commit()) {
                    ++wrong;
                }
            }
        });
    }
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < kRounds; ++i) {
                const int rfid = 50000 + 1000 * t + i;
                if (!DataTableCard::instance()->insert(DataCardInfo(
                        std::string("o").append(std::to_string(rfid)), "o", rfid, "", ""))) {
                    ++wrong;
                }
                DataTableKeyValue::instance()->set(
                    DataKeyValueInfo(std::string("k").append(std::to_string(rfid)), true, 0));
                if (DataTableCard::instance()->find(rfid).id.empty()) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(committedCardIds().size(), static_cast<size_t>(4 * kRounds));
}

}  // namespace
