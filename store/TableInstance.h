// Any thread.
#pragma once

#include <cstdio>

namespace store {

// The one object of a table class, for its instance(): made by `make` on the first call,
// which also creates its table with the object's init(); `initFailed` runs when init answers
// false, and the object is kept all the same. C++ makes it once, whichever thread asks first.
template <class Table, class Make, class Report>
Table* tableInstance(Make make, Report initFailed) {
    static Table* const table = [&] {
        Table* created = make();
        if (!created->init()) {
            initFailed();
        }
        return created;
    }();
    return table;
}

// A table's init failure as the store tells it: on stdout, at once.
inline void printInitFailure(const char* message) {
    std::fputs(message, stdout);
    std::fflush(stdout);
}

}  // namespace store
