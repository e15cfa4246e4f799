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

template <class Record, class Convert>
std::vector<Record> DataBase::select(const std::string& sql, const Values& values,
                                     Convert convert) const {
    std::vector<Record> records;
    RowReader::Positions positions;
    selectEach(sql, values,
               [&](const RowView& row) { records.push_back(convert(RowReader(row, &positions))); });
    return records;
}

template <class Record, class Convert>
Record DataBase::selectOne(const std::string& sql, const Values& values, Convert convert) const {
    Record record;
    int rows = 0;
    RowReader::Positions positions;
    selectEach(sql, values, [&](const RowView& row) {
        if (rows++ == 0) {
            record = convert(RowReader(row, &positions));
        }
    });
    return rows == 1 ? record : Record();
}

template <class Record, class Convert>
Record DataBase::selectFirst(const std::string& sql, const Values& values, Convert convert) const {
    Record record;
    bool found = false;
    RowReader::Positions positions;
    selectEach(sql, values, [&](const RowView& row) {
        if (!found) {
            record = convert(RowReader(row, &positions));
            found = true;
        }
    });
    return record;
}
