/*
 * Keeps the card groups in SQLite, an id and a synopsis for each. Queries and
 * dataRowToDataCardBatchInfo() share groupFrom(), so a row is read the same way on both paths.
 * Each operation runs on the shared DataBase, and the object itself holds nothing.
 */
#include "store/DataTableCardBatch.h"

#include "store/ColumnUpdate.h"
#include "store/RowReader.h"
#include "store/TableInstance.h"

namespace {

DataCardBatchInfo groupFrom(const RowReader& reader) {
    return DataCardBatchInfo(reader.text("id"), reader.text("synopsis"));
}

}  // namespace

DataTableCardBatch* DataTableCardBatch::instance() {
    return store::tableInstance<DataTableCardBatch>(
        [] { return new DataTableCardBatch(); },
        [] { store::printInitFailure("DataTableCardBatch init faild! \n"); });
}

// No further index is needed: look-ups go by id, which the primary key already indexes.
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
    return DataBase::instance()->select<DataCardBatchInfo>("SELECT * FROM table_card_batch", {},
                                                           groupFrom);
}

DataCardBatchInfo DataTableCardBatch::find(const std::string& id) const {
    return DataBase::instance()->selectOne<DataCardBatchInfo>(
        "SELECT * FROM table_card_batch WHERE id=?", {id}, groupFrom);
}

// Synopsis is the one column that can change here. A group whose id isn't stored gives false and
// is not inserted.
bool DataTableCardBatch::update(const DataCardBatchInfo& group) const {
    DataCardBatchInfo stored = find(group.id);
    if (stored.id.empty()) {
        return false;
    }
    ColumnUpdate changes;
    changes.setIfChanged("synopsis", stored.synopsis, group.synopsis);
    return changes.apply("table_card_batch", "id", group.id);
}

// Takes only the group's own row; cards in table_card that name this batchId stay.
bool DataTableCardBatch::remove(const std::string& id) const {
    return DataBase::instance()->exec("DELETE FROM table_card_batch WHERE id=?", {id});
}

bool DataTableCardBatch::drop() const {
    return DataBase::instance()->exec("DROP TABLE table_card_batch");
}

DataCardBatchInfo DataTableCardBatch::dataRowToDataCardBatchInfo(const DataBase::Row& row) const {
    return groupFrom(RowReader(row));
}
