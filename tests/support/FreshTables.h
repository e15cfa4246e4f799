// Main thread only.
#pragma once

#include <gtest/gtest.h>

#include "store/DataBase.h"

namespace testsupport {

// Opens the database again and gives each table back empty, made anew by its own init.
template <typename... Tables>
::testing::AssertionResult freshTables() {
    if (!DataBase::instance()->init()) {
        return ::testing::AssertionFailure() << "the database did not open";
    }
    bool ready = true;
    ((Tables::instance()->drop(), ready = Tables::instance()->init() && ready), ...);
    if (!ready) {
        return ::testing::AssertionFailure() << "a table did not initialise";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
