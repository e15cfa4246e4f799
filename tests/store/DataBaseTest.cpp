/*
 * Pins down how the SQLite store opens its file, runs statements and hands back rows. Statements
 * go in through exec(), query() and each() with their values bound apart from the SQL; rows come
 * back as maps of texts or as views into the running statement, and RowReader must read both
 * alike. Compiled statements are kept by their text, so several tests repeat one text after
 * something changed: its values, the table or the connection. The rest looks at the file itself:
 * its name, permissions, journal mode and the indexes an older file gains. The tests share the one
 * DataBase instance, which reopenAt() points at another folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "StoreTest.h"
#include "engine/core/FileUtils.h"
#include "store/DataBase.h"
#include "store/DataTableCard.h"
#include "store/RowReader.h"
#include "support/TestEnvironment.h"

namespace {

class DataBaseTest : public StoreTest {};

TEST_F(DataBaseTest, FileIsNamedByVersionInsideWritableFolder) {
    EXPECT_EQ(m_writableDir + "quillmoor_db_v1.1", DataBase::filePath());
    EXPECT_TRUE(std::filesystem::exists(m_writableDir + "quillmoor_db_v1.1"));
}

TEST_F(DataBaseTest, RowsCarryColumnTextsWithNullAsTheWordNull) {
    auto* database = DataBase::instance();
    ASSERT_TRUE(database->exec("CREATE TABLE t(a TEXT, b INTEGER, c TEXT)"));
    ASSERT_TRUE(database->exec("INSERT INTO t VALUES(?, ?, NULL)", {"x", 42}));
    // The text 'NULL' reads the same as a real NULL, so a reader of the map cannot tell them
    // apart. An empty text stays empty.
    ASSERT_TRUE(database->exec("INSERT INTO t VALUES('', -7, 'NULL')"));

    auto rows = rawQuery("SELECT * FROM t");
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ((DataBase::Row{{"a", "x"}, {"b", "42"}, {"c", "NULL"}}), rows[0]);
    EXPECT_EQ((DataBase::Row{{"a", ""}, {"b", "-7"}, {"c", "NULL"}}), rows[1]);
}

TEST_F(DataBaseTest, BoundValuesAreStoredAndComparedAsTheyAre) {
    // Texts that would change the meaning of a statement if they were pasted into it: quotes, a
    // comment mark, a second statement, wildcards, a column compared with itself. The last is a
    // backslash and an n, not a line break.
    const std::string texts[] = {"say \"hi\"",   "it's", "' OR '1'='1",     "rfid",   "id=id",
                                 "100% _match_", "--",   "a;DROP TABLE t;", "多音字", "\\n"};
    auto* database = DataBase::instance();
    ASSERT_TRUE(database->exec("CREATE TABLE t(v TEXT NOT NULL)"));
    for (const auto& text : texts) {
        ASSERT_TRUE(database->exec("INSERT INTO t VALUES(?)", {text}));
    }
    for (const auto& text : texts) {
        auto rows = database->query("SELECT v FROM t WHERE v=?", {text});
        // One row exactly: a condition such as ' OR '1'='1 taken as SQL would match all ten.
        ASSERT_EQ(1u, rows.size()) << text;
        EXPECT_EQ(text, rows[0].at("v"));
    }
    EXPECT_EQ(std::size(texts), rawQuery("SELECT v FROM t").size());
}

TEST_F(DataBaseTest, FailedStatementPrintsItsErrorAndAnswersFalse) {
    auto* database = DataBase::instance();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(database->exec("INSERT INTO no_such_table VALUES(1)"));
    EXPECT_EQ("SQL error: no such table: no_such_table\n", testing::internal::GetCapturedStdout());

    ASSERT_TRUE(database->exec("CREATE TABLE t(v TEXT PRIMARY KEY NOT NULL)"));
    ASSERT_TRUE(database->exec("INSERT INTO t VALUES(?)", {"a"}));
    // Started after the statements that must succeed, so that it holds the output of the two
    // failing ones alone.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(database->exec("INSERT INTO t VALUES(?)", {"a"}));
    // Two values for one placeholder. "b" would be a valid row, so the count at the end shows that
    // a failed bind stores nothing.
    EXPECT_FALSE(database->exec("INSERT INTO t VALUES(?)", {"b", "surplus"}));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("SQL error: UNIQUE constraint failed: t.v\n"));
    EXPECT_NE(std::string::npos, printed.find("SQL error: column index out of range\n"));
    EXPECT_EQ(1u, rawQuery("SELECT * FROM t").size());
}

// A statement is compiled from its text once and kept: run again it answers what the
// table holds now, after the table was made anew with other columns, and after the file
// was opened again.
TEST_F(DataBaseTest, KeptStatementsCompileOnceAndFollowTheSchema) {
    auto* database = DataBase::instance();
    ASSERT_TRUE(database->exec("CREATE TABLE t(v TEXT NOT NULL)"));
    ASSERT_TRUE(database->exec("INSERT INTO t VALUES(?)", {"a"}));
    const std::string select = "SELECT * FROM t WHERE v=?";
    ASSERT_EQ(1u, rawQuery("SELECT v FROM t").size());
    // Compared as a difference, since the statements above were compiled already.
    const size_t before = database->compiledStatements();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ((DataBase::Rows{{{"v", "a"}}}), database->query(select, {"a"}));
    }
    EXPECT_EQ(before + 1, database->compiledStatements());

    ASSERT_TRUE(database->exec("DROP TABLE t"));
    // The new column comes first and the select text is unchanged. Column names remembered from
    // the first compile would miss "w" or give its value to "v".
    ASSERT_TRUE(database->exec("CREATE TABLE t(w INTEGER, v TEXT NOT NULL)"));
    ASSERT_TRUE(database->exec("INSERT INTO t VALUES(?, ?)", {5, "a"}));
    EXPECT_EQ((DataBase::Rows{{{"w", "5"}, {"v", "a"}}}), database->query(select, {"a"}));
    // A compiled statement belongs to its SQLite connection, so the kept ones cannot be carried
    // over to the reopened file.
    ASSERT_TRUE(reopenAt(m_writableDir));
    EXPECT_EQ((DataBase::Rows{{{"w", "5"}, {"v", "a"}}}), database->query(select, {"a"}));
}

// A parameter that a run leaves unbound is NULL, as in a statement compiled for that run,
// never the value of the run before.
TEST_F(DataBaseTest, AKeptStatementForgetsTheValuesOfItsLastRun) {
    auto* database = DataBase::instance();
    ASSERT_TRUE(database->exec("CREATE TABLE t(a TEXT, b TEXT)"));
    const std::string insert = "INSERT INTO t VALUES(?, ?)";
    ASSERT_TRUE(database->exec(insert, {"first", std::string(100, 'x')}));
    // One value for two placeholders. SQLite keeps bindings when a statement is reset, so without
    // clearing them the hundred x's would be stored again.
    ASSERT_TRUE(database->exec(insert, {"second"}));
    EXPECT_EQ((DataBase::Rows{{{"a", "first"}, {"b", std::string(100, 'x')}},
                              {{"a", "second"}, {"b", "NULL"}}}),
              rawQuery("SELECT * FROM t"));
}

// A row function may run statements of its own, the one it is handed rows of included.
TEST_F(DataBaseTest, RowsAreHandedOnAsTheyComeAndMayRunStatementsOfTheirOwn) {
    auto* database = DataBase::instance();
    ASSERT_TRUE(database->exec("CREATE TABLE t(v INTEGER NOT NULL)"));
    for (int v : {1, 2, 3}) {
        ASSERT_TRUE(database->exec("INSERT INTO t VALUES(?)", {v}));
    }
    const std::string select = "SELECT v FROM t WHERE v>=?";
    std::vector<std::string> seen;
    EXPECT_TRUE(database->each(select, {2}, [&](const DataBase::RowView& outer) {
        // Copied before the inner run starts, as the view reads from the running statement.
        const std::string v = outer.text(0);
        // The same text while the outer run is under way: sharing one compiled statement would
        // reset the outer one. Starting from 2, outer row 2 sees 2 and 3, and outer row 3 sees 3.
        database->each(select, {std::stoll(v)}, [&](const DataBase::RowView& inner) {
            seen.push_back(v + ":" + inner.text(0));
        });
    }));
    EXPECT_EQ((std::vector<std::string>{"2:2", "2:3", "3:3"}), seen);

    testing::internal::CaptureStdout();
    EXPECT_FALSE(
        database->each("SELECT v FROM no_such_table", {}, [](const DataBase::RowView&) {}));
    EXPECT_EQ("SQL error: no such table: no_such_table\n", testing::internal::GetCapturedStdout());
}

// A row read where the statement holds it reads as the same row copied into a map.
TEST_F(DataBaseTest, RowViewsReadAsRows) {
    auto* database = DataBase::instance();
    ASSERT_TRUE(database->exec("CREATE TABLE t(a TEXT, b INTEGER, c TEXT, d INTEGER)"));
    // The values sit on the edges of number reading: 1LL << 40 and 3000000000 do not fit a 32-bit
    // int, '12abc' and ' 9' are partly numeric, and 'y' stays a text even in an INTEGER column.
    // The test does not say what they read as, just that both readers agree.
    ASSERT_TRUE(database->exec("INSERT INTO t VALUES(?, ?, NULL, ?)", {"x", 42, 1LL << 40}));
    ASSERT_TRUE(database->exec("INSERT INTO t VALUES('12abc', -7, '', NULL)"));
    ASSERT_TRUE(database->exec("INSERT INTO t VALUES(' 9', 3000000000, 'NULL', 'y')"));
    const auto rows = rawQuery("SELECT * FROM t");
    size_t index = 0;
    database->each("SELECT * FROM t", {}, [&](const DataBase::RowView& view) {
        // Leaves the lambda, not the test; it keeps a surplus row from reading past the end.
        ASSERT_LT(index, rows.size());
        // The index moves on here, so the failure messages below count rows from 1.
        const RowReader fromRow(rows[index++]);
        const RowReader fromView(view);
        for (const char* column : {"a", "b", "c", "d", "missing"}) {
            EXPECT_EQ(fromRow.text(column), fromView.text(column)) << index << column;
            EXPECT_EQ(fromRow.integer(column), fromView.integer(column)) << index << column;
            EXPECT_EQ(fromRow.longInteger(column), fromView.longInteger(column)) << index << column;
        }
    });
    // Without this the test would also pass if no row had been handed on.
    EXPECT_EQ(rows.size(), index);
}

TEST_F(DataBaseTest, FailedQueryAnswersTheRowsGatheredSoFar) {
    auto* database = DataBase::instance();
    ASSERT_TRUE(database->exec("CREATE TABLE t(v INTEGER NOT NULL)"));
    for (int v : {1, 2, 0, 3}) {
        ASSERT_TRUE(database->exec("INSERT INTO t VALUES(?)", {v}));
    }
    // the row holding 0 stops the statement with an error
    testing::internal::CaptureStdout();
    // For v = 0 the CASE yields 'x', which is not valid JSON, and json_extract fails. Rows 1 and 2
    // are out by then; 3 is not reached.
    auto rows = rawQuery("SELECT v, json_extract(CASE v WHEN 0 THEN 'x' ELSE '1' END, '$') FROM t");
    std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ("2", rows[1].at("v"));
    // rfind() from position 0 can match at the start alone, so this asks for a prefix.
    EXPECT_EQ(0u, printed.rfind("SQL error: ", 0)) << printed;
}

// Private storage: the folder is the app's alone and so are the database and its journals, for a
// new file and for one found readable by all.
TEST_F(DataBaseTest, TheDataFolderAndTheStoresFilesAreTheAppsAlone) {
    namespace fs = std::filesystem;
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    for (bool older : {false, true}) {
        SCOPED_TRACE(older ? "an older, open file" : "a new file");
        const std::string dir = testsupport::makeTempDir(older ? "open-older" : "open-new");
        // Set outright, so that the starting point does not depend on the umask.
        fs::permissions(dir, fs::perms(0755), fs::perm_options::replace);
        if (older) {
            // Creates an empty file, which SQLite opens as a new database.
            std::ofstream(dir + "/quillmoor_db_v1.1");
            std::ofstream(dir + "/quillmoor_db_v1.1-wal");
            for (const char* name : {"/quillmoor_db_v1.1", "/quillmoor_db_v1.1-wal"}) {
                fs::permissions(dir + name, fs::perms(0644), fs::perm_options::replace);
            }
        }
        ASSERT_TRUE(reopenAt(dir));
        ASSERT_TRUE(DataTableCard::instance()->init());
        // A write, so that the log has content and its file is there to be checked.
        ASSERT_TRUE(DataTableCard::instance()->insert(DataCardInfo("c1", "animal", 7, "", "")));
        // The folder keeps the execute bit, without which its owner could not enter it; the files
        // have read and write alone.
        EXPECT_EQ(fs::perms::owner_all, fs::status(dir).permissions() & fs::perms::all);
        int files = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            ++files;
            EXPECT_EQ(ownerOnly, entry.status().permissions() & fs::perms::all)
                << entry.path().filename();
        }
        // Guards against a loop that saw nothing. It is a lower bound because SQLite may keep a
        // shared-memory file beside the log.
        EXPECT_GE(files, 2) << "the database and its write-ahead log";
    }
}

TEST_F(DataBaseTest, OpensInWriteAheadLogMode) {
    auto rows = rawQuery("PRAGMA journal_mode");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("wal", rows[0].at("journal_mode"));
    // This setting belongs to the connection and is not stored in the file, so it has to be made
    // at each opening.
    rows = rawQuery("PRAGMA synchronous");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("1", rows[0].at("synchronous"));  // NORMAL
}

TEST_F(DataBaseTest, OlderFileWithoutIndexesOpensUnchangedAndGainsThem) {
    std::string dir = testsupport::makeTempDir("older");
    engine::FileUtils::getInstance()->setWritablePath(dir);
    ASSERT_TRUE(DataBase::instance()->init());
    // a file that holds the table alone, without indexes, in the default journal mode
    ASSERT_TRUE(DataBase::instance()->exec("PRAGMA journal_mode=DELETE"));
    ASSERT_TRUE(DataBase::instance()->exec(
        "CREATE TABLE table_card(id TEXT PRIMARY KEY NOT NULL, batchId TEXT NOT NULL, rfid "
        "INTEGER NOT NULL, coverFileUrl TEXT NOT NULL, coverFileMd5 TEXT NOT NULL)"));
    ASSERT_TRUE(DataBase::instance()->exec(
        "INSERT INTO table_card VALUES('c1', 'animal', 77, 'http://x/c1.png', 'md5')"));

    ASSERT_TRUE(reopenAt(dir));
    // The index SQLite makes for a primary key has no SQL text, so this condition leaves those
    // made by CREATE INDEX.
    auto indexes = rawQuery("SELECT name FROM sqlite_master WHERE type='index' AND sql NOT NULL");
    std::vector<std::string> names;
    for (const auto& row : indexes) {
        names.push_back(row.at("name"));
    }
    // Sorted so that the order in which the indexes were made does not matter.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(
        (std::vector<std::string>{"index_card_audio_cardId", "index_card_rfid",
                                  "index_file_sourceUrl", "index_web_service_data_cache_url"}),
        names);
    // The row written before the reopening is still found by its rfid.
    EXPECT_EQ("c1", DataTableCard::instance()->find(77).id);
}

}  // namespace
