// Any thread.
#pragma once

#include <string>
#include <vector>

#include "store/DataBase.h"
#include "store/DataCardBatchInfo.h"

// table_card_batch: the card groups.
class DataTableCardBatch {
public:
    static DataTableCardBatch* instance();

    bool init() const;
    // The id must not be stored yet, as it is the primary key.
    bool insert(const DataCardBatchInfo& group) const;
    std::vector<DataCardBatchInfo> list() const;
    // A result with an empty id means there is no such group.
    DataCardBatchInfo find(const std::string& id) const;
    // False when the id is not stored; the id itself can't be changed.
    bool update(const DataCardBatchInfo& group) const;
    bool remove(const std::string& id) const;
    bool drop() const;
    DataCardBatchInfo dataRowToDataCardBatchInfo(const DataBase::Row& row) const;

private:
    DataTableCardBatch() = default;
};
