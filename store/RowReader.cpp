#include "store/RowReader.h"

#include <climits>
#include <cstdlib>
#include <cstring>

int RowReader::viewColumn(const char* column) const {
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
        return std::strtol(value != nullptr ? value : "NULL", nullptr, 10);
    }
    auto found = m_row->find(column);
    if (found == m_row->end()) {
        return 0;
    }
    return std::strtol(found->second.c_str(), nullptr, 10);
}
