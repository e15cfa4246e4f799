/*
 * Implements the fixture shared by the store tests. SetUp points the key store and the engine's
 * writable folder at temporary folders, and reopenAt opens the database there and creates the
 * tables again. The remaining helpers look beneath the table classes: triggers log the updates
 * into an extra table, raw SQL reads rows, and the database files can be read as bytes.
 */
#include "StoreTest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/FileUtils.h"
#include "kits/KeyStore.h"
#include "store/DataBase.h"
#include "store/DataTableCard.h"
#include "store/DataTableCardAudio.h"
#include "store/DataTableCardBatch.h"
#include "store/DataTableFile.h"
#include "store/DataTableKeyValue.h"
#include "store/DataTableUser.h"
#include "store/DataTableWebServiceDataCache.h"
#include "support/TestEnvironment.h"

void StoreTest::SetUp() {
    kits::KeyStore::getInstance()->setDirectory(testsupport::makeTempDir("keystore"));
    m_writableDir = testsupport::makeTempDir("writable");
    // A fatal failure in SetUp keeps the test body from running on a store that did not open.
    ASSERT_TRUE(reopenAt(m_writableDir));
}

bool StoreTest::reopenAt(const std::string& dir) {
    // The path is set first because init opens the file below the current writable folder.
    engine::FileUtils::getInstance()->setWritablePath(dir);
    bool opened = DataBase::instance()->init();
    // each table's first use already happened on an earlier file
    bool created = DataTableUser::instance()->init();
    // The init call stands left of the &&, so it runs even when an earlier table has failed; the
    // other way round, one failure would skip the remaining tables.
    created = DataTableFile::instance()->init() && created;
    created = DataTableCard::instance()->init() && created;
    created = DataTableCardBatch::instance()->init() && created;
    created = DataTableCardAudio::instance()->init() && created;
    created = DataTableKeyValue::instance()->init() && created;
    created = DataTableWebServiceDataCache::instance()->init() && created;
    return opened && created;
}

void StoreTest::watchUpdates(const std::string& table, std::initializer_list<const char*> columns) {
    auto* database = DataBase::instance();
    ASSERT_TRUE(database->exec("CREATE TABLE IF NOT EXISTS test_updates(what TEXT NOT NULL)"));
    // SQLite triggers fire per row, so an UPDATE that touches two rows logs "*" twice.
    ASSERT_TRUE(database->exec("CREATE TRIGGER IF NOT EXISTS watch_" + table + " AFTER UPDATE ON " +
                               table + " BEGIN INSERT INTO test_updates VALUES('*'); END"));
    for (const char* column : columns) {
        std::string name = std::string(column);
        // UPDATE OF fires when the column is named in the SET clause, even if its value stays the
        // same.
        ASSERT_TRUE(database->exec("CREATE TRIGGER IF NOT EXISTS watch_" + table + "_" + name +
                                   " AFTER UPDATE OF " + name + " ON " + table +
                                   " BEGIN INSERT INTO test_updates VALUES('" + name + "'); END"));
    }
}

std::vector<std::string> StoreTest::updatesSeen() {
    std::vector<std::string> seen;
    for (const auto& row : rawQuery("SELECT what FROM test_updates")) {
        seen.push_back(row.at("what"));
    }
    // Sorting removes any dependence on the order in which the triggers fire. Repeats are kept,
    // and "*" comes before letters.
    std::sort(seen.begin(), seen.end());
    return seen;
}

std::vector<std::map<std::string, std::string>> StoreTest::rawQuery(const std::string& sql) {
    return DataBase::instance()->query(sql);
}

std::string StoreTest::databaseFileBytes() {
    std::string bytes;
    // Recent changes may still be in the write-ahead log only. A file that does not exist adds no
    // bytes.
    for (const char* suffix : {"", "-wal", "-journal"}) {
        std::ifstream in(DataBase::filePath() + suffix, std::ios::binary);
        std::ostringstream contents;
        contents << in.rdbuf();
        bytes += contents.str();
    }
    return bytes;
}
