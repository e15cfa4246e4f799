/*
 * Checks how the store behaves when its database file cannot be opened: writes answer false, reads
 * give empty records or lists, and the process carries on. One test reopens an already used store
 * on two kinds of bad folder, runs the operations of each table, and then shows that a good folder
 * works again. The other starts a fresh child process, where the first use of each table meets the
 * bad folder, and compares the printed messages exactly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "StoreTest.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "store/DataTableCard.h"
#include "store/DataTableCardAudio.h"
#include "store/DataTableCardBatch.h"
#include "store/DataTableFile.h"
#include "store/DataTableKeyValue.h"
#include "store/DataTableUser.h"
#include "store/DataTableWebServiceDataCache.h"
#include "support/TestEnvironment.h"

namespace {

// A writable folder that can never be created: its parent is a file.
std::string uncreatableFolder() {
    // A directory cannot be made below a regular file whatever the user's permissions are, so the
    // failure does not depend on who runs the tests.
    std::string blocker = testsupport::makeTempDir("blocker") + "a-file";
    std::ofstream(blocker) << "x";
    return blocker + "/data/";
}

// A folder whose database file name is taken by a folder.
std::string folderWithDatabaseNameTaken() {
    std::string dir = testsupport::makeTempDir("taken");
    // The name is appended without a separator, so the temporary folder's path must already end in
    // one. SQLite cannot open a directory as a database file.
    std::filesystem::create_directories(dir + "quillmoor_db_v1.1");
    return dir;
}

DataFileInfo someFile() {
    DataFileInfo file;
    file.fileId = "t1";
    file.sourceUrl = "http://x/1.png";
    file.fileName = "t1.png";
    return file;
}

// Every write answers false and every read a default record or an empty list.
void expectEveryOperationFails() {
    auto* users = DataTableUser::instance();
    // The token field holds the literal word "token", which the caller searches for in the
    // captured output to show that the user's token is not printed by failing statements.
    DataUserInfo user("u1", "n", "l", 1, "b", "h", "token", DataUserInfo::Phone, true);
    EXPECT_FALSE(users->insert(user));
    EXPECT_FALSE(users->update(user));
    EXPECT_FALSE(users->logout());
    EXPECT_FALSE(users->remove("u1"));
    EXPECT_TRUE(users->find("u1").userId.empty());
    EXPECT_TRUE(users->getActivation().userId.empty());
    EXPECT_TRUE(users->list().empty());

    auto* files = DataTableFile::instance();
    EXPECT_FALSE(files->insert(someFile()));
    EXPECT_FALSE(files->update(someFile()));
    EXPECT_FALSE(files->remove(someFile()));
    EXPECT_FALSE(files->remove(std::string("t1")));
    EXPECT_TRUE(files->find("t1").fileId.empty());
    EXPECT_TRUE(files->findBySourceUrl("http://x/1.png").fileId.empty());
    EXPECT_TRUE(files->list().empty());

    auto* cards = DataTableCard::instance();
    DataCardInfo card("c1", "animal", 7, "", "");
    EXPECT_FALSE(cards->insert(card));
    EXPECT_FALSE(cards->update(card));
    EXPECT_FALSE(cards->remove("c1"));
    // The int argument selects the look-up by tag number; the string on the next line selects the
    // one by id.
    EXPECT_TRUE(cards->find(7).id.empty());
    EXPECT_TRUE(cards->find("c1").id.empty());
    // An empty group asks for the cards of all groups, so an empty list here cannot be put down to
    // a filter.
    EXPECT_TRUE(cards->list("").empty());

    auto* groups = DataTableCardBatch::instance();
    EXPECT_FALSE(groups->insert(DataCardBatchInfo("animal", "")));
    EXPECT_TRUE(groups->list().empty());
    EXPECT_TRUE(groups->find("animal").id.empty());

    auto* audio = DataTableCardAudio::instance();
    EXPECT_FALSE(
        audio->insert(DataCardAudioInfo("a1", "c1", "u", "m", DataCardAudioInfo::MainAudio)));
    EXPECT_TRUE(audio->list("c1").empty());
    EXPECT_TRUE(audio->find("a1").id.empty());

    auto* keyValues = DataTableKeyValue::instance();
    EXPECT_FALSE(keyValues->set(DataKeyValueInfo("WumbleCardCheckUpdate", true, 0)));
    EXPECT_TRUE(keyValues->get("WumbleCardCheckUpdate").key.empty());

    auto* cache = DataTableWebServiceDataCache::instance();
    EXPECT_FALSE(cache->insert(DataWebServiceDataCacheInfo("i", "/u", "r", 1)));
    EXPECT_FALSE(cache->update(DataWebServiceDataCacheInfo("i", "/u", "r", 1)));
    EXPECT_FALSE(cache->remove("/u"));
    EXPECT_TRUE(cache->find("/u").id.empty());
}

class StoreFailureTest : public StoreTest {};

TEST_F(StoreFailureTest, UnopenableFileFailsEveryOperationAndTheProgramGoesOn) {
    struct Case {
        const char* name;
        std::string folder;
    } cases[] = {
        {"a folder that cannot be created", uncreatableFolder()},
        {"the file name taken by a folder", folderWithDatabaseNameTaken()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing begins before the reopen, so the text holds the open failure as well as the
        // errors of the operations after it.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(reopenAt(c.folder));
        expectEveryOperationFails();
        std::string printed = testing::internal::GetCapturedStdout();
        // Position 0 means that the output begins with the open message, before any statement's
        // error.
        EXPECT_EQ(0u, printed.find("sqlite open final\n")) << printed;
        EXPECT_NE(std::string::npos, printed.find("SQL error: "));
        EXPECT_EQ(std::string::npos, printed.find("token"));
    }
    // and a good file works again
    ASSERT_TRUE(reopenAt(testsupport::makeTempDir("good")));
    // The same table instances are used again after the failures, so reopening alone has to bring
    // them back.
    EXPECT_TRUE(DataTableCard::instance()->insert(DataCardInfo("c1", "animal", 7, "", "")));
    EXPECT_EQ("c1", DataTableCard::instance()->find(7).id);
}

// The first use of the store in a process, on a folder where the file cannot be opened.
std::string firstStartOnUnopenableFile() {
    // The path must be set before the first instance() call, because that call already tries to
    // open the database.
    engine::FileUtils::getInstance()->setWritablePath(uncreatableFolder());
    testing::internal::CaptureStdout();
    // The order of these calls fixes the order of the messages in the expected text below.
    DataTableUser::instance();
    DataTableFile::instance();
    DataTableCard::instance();
    DataTableCardBatch::instance();
    DataTableCardAudio::instance();
    DataTableKeyValue::instance();
    DataTableWebServiceDataCache::instance();
    // The && stops at the first write that succeeds, in which case the second is not tried and its
    // error is absent from the output as well.
    bool writesFail = !DataTableCard::instance()->insert(DataCardInfo("c1", "animal", 7, "", "")) &&
                      !DataTableKeyValue::instance()->set(DataKeyValueInfo("k", true, 0));
    bool readsEmpty = DataTableUser::instance()->getActivation().userId.empty() &&
                      DataTableCard::instance()->list("").empty();
    std::string printed = testing::internal::GetCapturedStdout();

    const std::string notOpen = "SQL error: database is not open\n";
    // The text must match byte for byte, including spelling and missing line breaks. Two error
    // lines meet after the user table's message because the file table's own message goes to the
    // log instead: the first belongs to the file table, the second to the card table. The last
    // five follow the cache table's message and come from the two writes and two reads, so one of
    // those four is expected to report twice.
    std::string expected =
        "sqlite open final\nDataBase Init Final" + notOpen + "DataTableUset init final" + notOpen +
        notOpen + "DataTableCard init faild! \n" + notOpen + "DataTableCardBatch init faild! \n" +
        notOpen + "DataTableCardAudio init faild! \n" + notOpen +
        "create DataTableKeyValue fial \n" + notOpen + "DataTableWebServiceDataCache init fial \n" +
        notOpen + notOpen + notOpen + notOpen + notOpen;
    // Problems are gathered as text because this runs in a child process, and the parent sees only
    // its stderr and exit code.
    std::string report;
    if (printed != expected) {
        report += "printed:\n" + printed + "\nexpected:\n" + expected + "\n";
    }
    if (!engine::LogBuffer::contains("E/main: DataTableFile init faild! \n")) {
        report += "no file table line in the log\n";
    }
    if (!writesFail || !readsEmpty) {
        report += "an operation did not fail\n";
    }
    return report.empty() ? "first start: ok" : report;
}

// A plain TEST is used since the StoreTest fixture would open a working store in the child before
// the statement runs.
TEST(StoreFirstStartTest, UnopenableFilePrintsEachMessageAndKeepsRunning) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, where nothing is open yet
    // The child exits with 0 even when the report lists problems, so it is the pattern matched
    // against stderr that decides. The anchors reject any extra output there.
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "%s\n", firstStartOnUnopenableFile().c_str());
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^first start: ok\n$");
}

}  // namespace
