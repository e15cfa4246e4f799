// Any thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "store/DataBase.h"

// The columns that one differential update writes, in the order they are added.
class ColumnUpdate {
public:
    void set(const char* column, DataBase::Value value);

    template <typename T>
    void setIfChanged(const char* column, const T& stored, const T& given) {
        if (!(stored == given)) {
            set(column, DataBase::Value(given));
        }
    }

    bool empty() const { return m_columns.empty(); }

    // One UPDATE of the set columns of the row whose keyColumn equals key; true and no
    // statement at all when nothing was set.
    bool apply(const char* table, const char* keyColumn, const std::string& key) const;

private:
    std::vector<std::pair<const char*, DataBase::Value>> m_columns;
};
