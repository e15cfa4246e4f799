/*
 * Caches web service answers in SQLite, looked up by request url although the primary key is a
 * separate id. A lookup succeeds only when one row has the url, and update builds on that lookup
 * to compare the stored answer with the new one. The first call of instance() creates the table
 * and its url index.
 */
#include "store/DataTableWebServiceDataCache.h"

#include "store/ColumnUpdate.h"
#include "store/RowReader.h"
#include "store/TableInstance.h"

namespace {

DataWebServiceDataCacheInfo cacheRecordFrom(const RowReader& reader) {
    return DataWebServiceDataCacheInfo(reader.text("id"), reader.text("url"), reader.text("res"),
                                       reader.longInteger("date"));
}

}  // namespace

DataTableWebServiceDataCache* DataTableWebServiceDataCache::instance() {
    return store::tableInstance<DataTableWebServiceDataCache>(
        [] { return new DataTableWebServiceDataCache(); },
        [] { store::printInitFailure("DataTableWebServiceDataCache init fial \n"); });
}

bool DataTableWebServiceDataCache::init() {
    auto* database = DataBase::instance();
    // The table has to exist before it can be indexed, and && skips the index when the first
    // statement fails. The index speeds up lookups by url but is not UNIQUE, so SQLite accepts a
    // second row with the same url.
    return database->exec(
               "CREATE TABLE IF NOT EXISTS table_web_service_data_cache(id TEXT PRIMARY KEY NOT "
               "NULL, url TEXT NOT NULL, res TEXT NOT NULL, date INTEGER NOT NULL )") &&
           database->exec(
               "CREATE INDEX IF NOT EXISTS index_web_service_data_cache_url ON "
               "table_web_service_data_cache(url)");
}

bool DataTableWebServiceDataCache::insert(const DataWebServiceDataCacheInfo& record) const {
    return DataBase::instance()->exec(
        "INSERT INTO table_web_service_data_cache(id, url, res, date) VALUES(?, ?, ?, ?)",
        {record.id, record.url, record.res, static_cast<long long>(record.date)});
}

bool DataTableWebServiceDataCache::update(const DataWebServiceDataCacheInfo& record) const {
    // With no row, or with two, find answers an empty id and the update is refused.
    DataWebServiceDataCacheInfo stored = find(record.url);
    if (stored.id.empty()) {
        return false;
    }
    ColumnUpdate changes;
    changes.setIfChanged("res", stored.res, record.res);
    if (stored.date != record.date) {
        changes.set("date", static_cast<long long>(record.date));
    }
    // The row is addressed by the id just read from the table. The id in the caller's record is
    // not used, so it may be empty or differ from the stored one.
    return changes.apply("table_web_service_data_cache", "id", stored.id);
}

DataWebServiceDataCacheInfo DataTableWebServiceDataCache::find(const std::string& url) const {
    // selectOne counts the matching rows and gives a default record for any count but one, so
    // duplicates read like a missing entry.
    return DataBase::instance()->selectOne<DataWebServiceDataCacheInfo>(
        "SELECT * FROM table_web_service_data_cache WHERE url=?", {url}, cacheRecordFrom);
}

bool DataTableWebServiceDataCache::remove(const std::string& url) const {
    return DataBase::instance()->exec("DELETE FROM table_web_service_data_cache WHERE url=?",
                                      {url});
}

bool DataTableWebServiceDataCache::drop() const {
    return DataBase::instance()->exec("DROP TABLE table_web_service_data_cache");
}

DataWebServiceDataCacheInfo DataTableWebServiceDataCache::dataRowToDataWebServiceDataCacheInfo(
    const DataBase::Row& row) const {
    return cacheRecordFrom(RowReader(row));
}
