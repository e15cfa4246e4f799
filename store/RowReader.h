// Any thread.
#pragma once

#include <string>

#include "store/DataBase.h"

// Reads one column of a query row: a missing column reads as "", and numbers are the
// text's leading decimal digits (0 when there are none).
class RowReader {
public:
    explicit RowReader(const DataBase::Row& row) : m_row(row) {}

    std::string text(const char* column) const;
    int integer(const char* column) const;
    long longInteger(const char* column) const;

private:
    const DataBase::Row& m_row;
};
