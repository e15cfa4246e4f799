// Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <type_traits>

#include "store/DataBase.h"
#include "store/DataTableCard.h"
#include "store/DataTableCardAudio.h"
#include "store/DataTableFile.h"
#include "store/DataTableKeyValue.h"
#include "store/DataTableUser.h"
#include "store/DataTableWebServiceDataCache.h"

namespace testsupport {

// Which tables a test starts from empty.
template <typename... Tables>
struct TableList {};

// What a signed-in request reads and writes: the user, downloaded files, the answer cache.
using SignedInTables = TableList<DataTableUser, DataTableFile, DataTableWebServiceDataCache>;
// What the scan flow reads and writes: cards, their audio lists and files, the freshness
// flags, the answer cache.
using ScanTables = TableList<DataTableCard, DataTableCardAudio, DataTableFile, DataTableKeyValue,
                             DataTableWebServiceDataCache>;

// The key-value table has no drop of its own; it goes by name.
template <typename Table>
void dropTable() {
    if constexpr (std::is_same_v<Table, DataTableKeyValue>) {
        DataBase::instance()->exec("DROP TABLE IF EXISTS table_key_value");
    } else {
        Table::instance()->drop();
    }
}

// Opens the database again and gives each table back empty, made anew by its own init.
template <typename... Tables>
::testing::AssertionResult freshTables() {
    if (!DataBase::instance()->init()) {
        return ::testing::AssertionFailure() << "the database did not open";
    }
    bool ready = true;
    ((dropTable<Tables>(), ready = Tables::instance()->init() && ready), ...);
    if (!ready) {
        return ::testing::AssertionFailure() << "a table did not initialise";
    }
    return ::testing::AssertionSuccess();
}

template <typename... Tables>
::testing::AssertionResult freshTables(TableList<Tables...>) {
    return freshTables<Tables...>();
}

}  // namespace testsupport
