#include "store/RowReader.h"

#include <climits>
#include <cstdlib>

std::string RowReader::text(const char* column) const {
    auto found = m_row.find(column);
    return found != m_row.end() ? found->second : std::string();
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
    auto found = m_row.find(column);
    if (found == m_row.end()) {
        return 0;
    }
    return std::strtol(found->second.c_str(), nullptr, 10);
}
