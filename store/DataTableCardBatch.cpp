#include "store/DataTableCardBatch.h"

#include <cstdio>

#include "store/ColumnUpdate.h"
#include "store/RowReader.h"

DataTableCardBatch* DataTableCardBatch::instance() {
    static DataTableCardBatch* const table = [] {
        auto* created = new DataTableCardBatch();
        if (!created->init()) {
            std::printf("DataTableCardBatch init faild! \n");
            std::fflush(stdout);
        }
        return created;
    }();
    return table;
}

bool DataTableCardBatch::init() const {
    return DataBase::instance()->exec(
        "CREATE TABLE IF NOT EXISTS table_card_batch(id TEXT PRIMARY KEY NOT NULL, synopsis TEXT "
        "NOT NULL)");
}

bool DataTableCardBatch::insert(const DataCardBatchInfo& group) const {
    return DataBase::instance()->exec("INSERT INTO table_card_batch(id, synopsis) VALUES(?, ?)",
                                      {group.id, group.synopsis});
}

std::vector<DataCardBatchInfo> DataTableCardBatch::list() const {
    const DataBase::QueryLock lock;
    std::vector<DataCardBatchInfo> groups;
    for (const auto& row : DataBase::instance()->query("SELECT * FROM table_card_batch")) {
        groups.push_back(dataRowToDataCardBatchInfo(row));
    }
    return groups;
}

DataCardBatchInfo DataTableCardBatch::find(const std::string& id) const {
    const DataBase::QueryLock lock;
    auto rows = DataBase::instance()->query("SELECT * FROM table_card_batch WHERE id=?", {id});
    return rows.size() == 1 ? dataRowToDataCardBatchInfo(rows.front()) : DataCardBatchInfo();
}

bool DataTableCardBatch::update(const DataCardBatchInfo& group) const {
    DataCardBatchInfo stored = find(group.id);
    if (stored.id.empty()) {
        return false;
    }
    ColumnUpdate changes;
    changes.setIfChanged("synopsis", stored.synopsis, group.synopsis);
    return changes.apply("table_card_batch", "id", group.id);
}

bool DataTableCardBatch::remove(const std::string& id) const {
    return DataBase::instance()->exec("DELETE FROM table_card_batch WHERE id=?", {id});
}

bool DataTableCardBatch::drop() const {
    return DataBase::instance()->exec("DROP TABLE table_card_batch");
}

DataCardBatchInfo DataTableCardBatch::dataRowToDataCardBatchInfo(const DataBase::Row& row) const {
    RowReader reader(row);
    return DataCardBatchInfo(reader.text("id"), reader.text("synopsis"));
}
