/*
 * Collects changed columns and writes them as one parameterised UPDATE through the shared
 * DataBase.
 */
#include "store/ColumnUpdate.h"

void ColumnUpdate::set(const char* column, DataBase::Value value) {
    m_columns.emplace_back(column, std::move(value));
}

bool ColumnUpdate::apply(const char* table, const char* keyColumn, const std::string& key) const {
    if (m_columns.empty()) {
        return true;
    }
    // table and column names are fixed texts of the table classes; values are bound
    std::string sql = std::string("UPDATE ") + table + " SET ";
    DataBase::Values values;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (i > 0) {
            sql += ", ";
        }
        sql += m_columns[i].first;
        sql += "=?";
        values.push_back(m_columns[i].second);
    }
    sql += std::string(" WHERE ") + keyColumn + "=?";
    // Placeholders bind by position, so the key must come last: columns a and b give "a=?, b=?
    // WHERE k=?", with a's value, b's value, then the key.
    values.emplace_back(key);
    return DataBase::instance()->exec(sql, values);
}
