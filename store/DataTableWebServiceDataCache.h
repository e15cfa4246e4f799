// Any thread.
#pragma once

#include <string>

#include "store/DataBase.h"
#include "store/DataWebServiceDataCacheInfo.h"

// table_web_service_data_cache: one stored answer per request url. Whoever stores an
// answer serialises its find and write for one url, or two rows could appear, and a
// url with two rows is never found again.
class DataTableWebServiceDataCache final {
public:
    static DataTableWebServiceDataCache* instance();

    virtual bool init();
    bool insert(const DataWebServiceDataCacheInfo& record) const;
    // Located by url; writes the stored row's changed res and date.
    bool update(const DataWebServiceDataCacheInfo& record) const;
    // A default record (empty id) unless exactly one row has the url.
    DataWebServiceDataCacheInfo find(const std::string& url) const;
    // Every row of the url, duplicates included.
    bool remove(const std::string& url) const;
    bool drop() const;
    DataWebServiceDataCacheInfo dataRowToDataWebServiceDataCacheInfo(
        const DataBase::Row& row) const;

private:
    DataTableWebServiceDataCache() = default;
};
