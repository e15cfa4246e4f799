/*
 * Keeps named text values in one SQLite table, each with the time of its last write. A write first
 * reads its key, then updates that row or inserts a new one, stamping the current time either way.
 * Rows become records through one shared converter. The first call of instance() also creates the
 * table.
 */
#include "store/DataTableKeyValue.h"

#include <ctime>

#include "store/RowReader.h"
#include "store/TableInstance.h"

namespace {

DataKeyValueInfo keyValueFrom(const RowReader& reader) {
    // read as a long: seconds since the epoch outgrow an int in 2038
    return DataKeyValueInfo(reader.text("_key"), reader.text("_value"), reader.longInteger("date"));
}

}  // namespace

DataTableKeyValue* DataTableKeyValue::instance() {
    return store::tableInstance<DataTableKeyValue>(
        [] { return new DataTableKeyValue(); },
        [] { store::printInitFailure("create DataTableKeyValue fial \n"); });
}

bool DataTableKeyValue::init() {
    return DataBase::instance()->exec(
        "CREATE TABLE IF NOT EXISTS table_key_value( _key TEXT PRIMARY KEY NOT NULL, _value TEXT "
        "NOT NULL, date INTEGER NOT NULL )");
}

DataKeyValueInfo DataTableKeyValue::get(const std::string& key) const {
    return DataBase::instance()->selectOne<DataKeyValueInfo>(
        "SELECT * FROM table_key_value WHERE _key=?", {key}, keyValueFrom);
}

bool DataTableKeyValue::set(const DataKeyValueInfo& record) const {
    long long now = static_cast<long long>(std::time(nullptr));
    // A key that is not stored reads as a default record with an empty key, so a non-empty key
    // means the row exists. A second INSERT for it would break the primary key.
    if (!get(record.key).key.empty()) {
        return DataBase::instance()->exec(
            "UPDATE table_key_value SET _value=?, date=? WHERE _key=?",
            {record.value, now, record.key});
    }
    return DataBase::instance()->exec(
        "INSERT INTO table_key_value(_key, _value, date) VALUES(?, ?, ?)",
        {record.key, record.value, now});
}

DataKeyValueInfo DataTableKeyValue::dataRowToDataKeyValue(const DataBase::Row& row) const {
    return keyValueFrom(RowReader(row));
}
