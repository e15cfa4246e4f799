// Any thread.
#pragma once

#include <string>

#include "store/DataBase.h"
#include "store/DataKeyValueInfo.h"

// table_key_value: named flags with the time they were last written.
class DataTableKeyValue final {
public:
    static DataTableKeyValue* instance();

    virtual bool init();
    // A default record (empty key, date 0) when the key is not stored.
    DataKeyValueInfo get(const std::string& key) const;
    // Writes the value under the key with the current time; the record's date is ignored.
    bool set(const DataKeyValueInfo& record) const;
    DataKeyValueInfo dataRowToDataKeyValue(const DataBase::Row& row) const;

private:
    DataTableKeyValue() = default;
};
