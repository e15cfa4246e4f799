// Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// Every test starts on an empty database file in a fresh writable folder, with a fresh
// key store.
class StoreTest : public testing::Test {
public:
    // Points the engine's writable folder at dir and reopens the store there.
    static bool reopenAt(const std::string& dir);

    // From now on each UPDATE of the table records "*" once, and the name of every
    // watched column that it sets.
    static void watchUpdates(const std::string& table, std::initializer_list<const char*> columns);
    // What the watched UPDATEs recorded, sorted.
    static std::vector<std::string> updatesSeen();

    // Rows of a statement run under the store's lock, as the tables run theirs.
    static std::vector<std::map<std::string, std::string>> rawQuery(const std::string& sql);

    // The bytes of the database file and of its journals.
    static std::string databaseFileBytes();

protected:
    void SetUp() override;

    std::string m_writableDir;
};
