// Any thread.
#pragma once

#include <string>
#include <vector>

#include "store/DataBase.h"

// Reads one column of a query row, or of a row as the statement holds it: a missing column
// reads as "", SQL NULL as "NULL", and numbers are the text's leading decimal digits (0 when
// there are none).
class RowReader {
public:
    // Where a statement's columns are, found by name once for all its rows. Names are the
    // callers' fixed texts, matched by address first.
    class Positions {
    public:
        int find(const DataBase::RowView& view, const char* column);

    private:
        static constexpr int kKept = 16;
        const char* m_names[kKept] = {};
        int m_indexes[kKept] = {};
        int m_count = 0;
    };

    explicit RowReader(const DataBase::Row& row) : m_row(&row) {}
    explicit RowReader(const DataBase::RowView& view, Positions* positions = nullptr)
        : m_view(&view), m_positions(positions) {}

    std::string text(const char* column) const;
    int integer(const char* column) const;
    long longInteger(const char* column) const;

private:
    // the view's column of that name, or -1
    int viewColumn(const char* column) const;

    const DataBase::Row* m_row = nullptr;
    const DataBase::RowView* m_view = nullptr;
    Positions* m_positions = nullptr;
};

namespace store {

// The record of the only row that the statement answers, each row read by `convert` from a
// RowReader; a default record when it answers none or several. The caller holds the lock its
// table operation takes.
template <typename Record, typename Convert>
Record onlyRecord(const std::string& sql, const DataBase::Values& values, Convert convert) {
    Record record;
    int rows = 0;
    RowReader::Positions positions;
    DataBase::instance()->each(sql, values, [&](const DataBase::RowView& row) {
        if (rows++ == 0) {
            record = convert(RowReader(row, &positions));
        }
    });
    return rows == 1 ? record : Record();
}

// The first row's record, or a default one.
template <typename Record, typename Convert>
Record firstRecord(const std::string& sql, const DataBase::Values& values, Convert convert) {
    Record record;
    bool found = false;
    RowReader::Positions positions;
    DataBase::instance()->each(sql, values, [&](const DataBase::RowView& row) {
        if (!found) {
            record = convert(RowReader(row, &positions));
            found = true;
        }
    });
    return record;
}

// Every row's record, in the order SQLite answers them; those gathered before a failure.
template <typename Record, typename Convert>
std::vector<Record> allRecords(const std::string& sql, const DataBase::Values& values,
                               Convert convert) {
    std::vector<Record> records;
    RowReader::Positions positions;
    DataBase::instance()->each(sql, values, [&](const DataBase::RowView& row) {
        records.push_back(convert(RowReader(row, &positions)));
    });
    return records;
}

}  // namespace store
