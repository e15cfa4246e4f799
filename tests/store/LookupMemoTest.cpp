/*
 * Checks that repeated look-ups of a card by tag number and of a file by URL never return a stale
 * result. Each case reopens the store in a temporary folder, stores one card and one file, and
 * looks both up several times. It then makes one change and compares the next look-ups with the
 * expected values. The changes go through the table classes, plain SQL, another thread, a
 * rolled-back transaction and a switch of database file.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "StoreTest.h"
#include "store/DataBase.h"
#include "store/DataBaseTransaction.h"
#include "store/DataTableCard.h"
#include "store/DataTableFile.h"
#include "support/TestEnvironment.h"

namespace {

constexpr const char* kUrl = "http://x/a.mp3";

// The URL and MD5 are the same for each record, so updating "f1" with another name changes the
// file name alone.
DataFileInfo fileRecord(const std::string& id, const std::string& name) {
    DataFileInfo file;
    file.fileId = id;
    file.sourceUrl = kUrl;
    file.fileName = name;
    file.fileMd5 = "m";
    return file;
}

// Whatever changes the rows, through whichever path, is what the next look-up finds, however
// often the same tag number and URL were looked up before.
TEST_F(StoreTest, LookUpsKeptBetweenScansFollowEveryChangeOfTheStore) {
    const DataTableCard* cards = DataTableCard::instance();
    const DataTableFile* files = DataTableFile::instance();
    auto* database = DataBase::instance();
    // The two expected values are a card id and a file name; an empty string means that the
    // look-up gives a default record, because no row matches or, for the tag number, because two
    // do.
    struct Case {
        const char* change;
        std::function<void()> make;
        const char* cardOf11;
        const char* fileOfUrl;
    } cases[] = {
        {"the card moved to another tag number",
         [&] { cards->insertOrUpdate(DataCardInfo("c1", "animal", 12, "", "")); }, "", "a.mp3"},
        {"a second card got the tag number",
         [&] { cards->insert(DataCardInfo("c2", "earth", 11, "", "")); }, "", "a.mp3"},
        {"the card was removed", [&] { cards->remove("c1"); }, "", "a.mp3"},
        {"a statement of its own", [&] { database->exec("UPDATE table_card SET rfid=99"); }, "",
         "a.mp3"},
        {"the file was downloaded again", [&] { files->update(fileRecord("f1", "b.mp3")); }, "c1",
         "b.mp3"},
        {"the file was removed", [&] { files->remove("f1"); }, "c1", ""},
        {"another thread wrote",
         [&] {
             // Joining at once makes sure the write is finished before the look-ups that follow.
             std::thread writer([&] { cards->remove("c1"); });
             writer.join();
         },
         "", "a.mp3"},
        {"changes made and looked at in a transaction that rolled back",
         [&] {
             ASSERT_TRUE(database->exec("PRAGMA foreign_keys=ON"));
             ASSERT_TRUE(database->exec(
                 "CREATE TABLE test_child(parent TEXT REFERENCES table_card(id) DEFERRABLE "
                 "INITIALLY DEFERRED)"));
             DataBaseTransaction transaction;
             // the COMMIT fails on this row without its parent, and everything rolls back
             database->exec("INSERT INTO test_child VALUES('nobody')");
             cards->remove("c1");
             files->remove("f1");
             // These look-ups see the deletions from inside the transaction. Nothing kept from
             // them may outlive the rollback, after which "c1" and "a.mp3" must be found again.
             EXPECT_EQ("", cards->find(11).id);
             EXPECT_EQ("", files->findBySourceUrl(kUrl).fileName);
             EXPECT_FALSE(transaction.commit());
         },
         "c1", "a.mp3"},
        {"another file was opened",
         [&] { ASSERT_TRUE(reopenAt(testsupport::makeTempDir("another"))); }, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        ASSERT_TRUE(reopenAt(testsupport::makeTempDir("memo")));
        database->exec("DROP TABLE IF EXISTS test_child");
        ASSERT_TRUE(cards->insert(DataCardInfo("c1", "animal", 11, "", "")));
        ASSERT_TRUE(files->insert(fileRecord("f1", "a.mp3")));
        // Repeating the look-ups gives any kept result the chance to be in use before the change
        // is made.
        for (int again = 0; again < 3; ++again) {
            ASSERT_EQ("c1", cards->find(11).id);
            ASSERT_EQ("a.mp3", files->findBySourceUrl(kUrl).fileName);
        }
        c.make();
        // The second round also covers an answer kept by the first look-up after the change.
        for (int again = 0; again < 2; ++again) {
            EXPECT_EQ(c.cardOf11, cards->find(11).id);
            EXPECT_EQ(c.fileOfUrl, files->findBySourceUrl(kUrl).fileName);
        }
    }
}

}  // namespace
