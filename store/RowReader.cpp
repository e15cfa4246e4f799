/*
 * Reads a column by name from either a row of stored texts or a view of the statement's current
 * row. For a view the name is first turned into an index, through Positions when the caller shares
 * one across rows, and that index then fetches the value. The reader keeps pointers only, so the
 * row, view and positions must outlive it.
 */
#include "store/RowReader.h"

#include <climits>
#include <cstdlib>
#include <cstring>

int RowReader::Positions::find(const DataBase::RowView& view, const char* column) {
    for (int i = 0; i < m_count; ++i) {
        // Compares addresses, not letters, so a name must be a text that stays unchanged at its
        // address, such as a literal. Reusing one buffer for two names would return the first
        // one's column.
        if (m_names[i] == column) {
            return m_indexes[i];
        }
    }
    const int count = view.columnCount();
    int index = -1;
    for (int i = 0; i < count && index < 0; ++i) {
        const char* name = view.name(i);
        if (name != nullptr && std::strcmp(name, column) == 0) {
            index = i;
        }
    }
    // A missing column is remembered too, as -1, so later rows do not search for it again. Once 16
    // names are kept, further ones are still found, but by a fresh search each time.
    if (m_count < kKept) {
        m_names[m_count] = column;
        m_indexes[m_count] = index;
        ++m_count;
    }
    return index;
}

int RowReader::viewColumn(const char* column) const {
    if (m_positions != nullptr) {
        return m_positions->find(*m_view, column);
    }
    const int count = m_view->columnCount();
    for (int i = 0; i < count; ++i) {
        const char* name = m_view->name(i);
        if (name != nullptr && std::strcmp(name, column) == 0) {
            return i;
        }
    }
    return -1;
}

std::string RowReader::text(const char* column) const {
    if (m_view != nullptr) {
        const int index = viewColumn(column);
        if (index < 0) {
            return std::string();
        }
        const char* value = m_view->text(index);
        return value != nullptr ? std::string(value) : std::string("NULL");
    }
    auto found = m_row->find(column);
    return found != m_row->end() ? found->second : std::string();
}

int RowReader::integer(const char* column) const {
    // clamped where atoi's behaviour would be undefined
    long value = longInteger(column);
    // Where long has 64 bits, 3000000000 becomes 2147483647. Where it has 32 bits, neither test
    // can be true.
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

long RowReader::longInteger(const char* column) const {
    if (m_view != nullptr) {
        const int index = viewColumn(column);
        if (index < 0) {
            return 0;
        }
        long long number = 0;
        if (m_view->integer(index, number)) {
            return static_cast<long>(number);  // what the decimal text would read as
        }
        const char* value = m_view->text(index);
        // strtol stops at the first character that is no digit: "12ab" reads as 12, and "NULL" as
        // 0.
        return std::strtol(value != nullptr ? value : "NULL", nullptr, 10);
    }
    auto found = m_row->find(column);
    if (found == m_row->end()) {
        return 0;
    }
    return std::strtol(found->second.c_str(), nullptr, 10);
}
