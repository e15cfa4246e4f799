// Any thread.
#pragma once

#include <string>
#include <vector>

#include "store/DataBase.h"
#include "store/DataFileInfo.h"
#include "store/LookupMemo.h"

// table_file: the files that finished downloading, by source URL.
class DataTableFile {
public:
    static DataTableFile* instance();

    bool init() const;
    bool insert(const DataFileInfo& file) const;
    std::vector<DataFileInfo> list() const;
    DataFileInfo find(const std::string& fileId) const;
    // The first row for the URL when several share it. Kept while the store is unchanged.
    DataFileInfo findBySourceUrl(const std::string& url) const;
    bool update(const DataFileInfo& file) const;
    // Deletes the file from the writable directory, then the row.
    bool remove(const DataFileInfo& file) const;
    // False, touching no file, when the id is not stored.
    bool remove(const std::string& fileId) const;
    bool drop() const;
    DataFileInfo dataRowToDataUser(const DataBase::Row& row) const;

private:
    DataTableFile() = default;

    mutable store::LookupMemo<std::string, DataFileInfo> m_bySourceUrl;
};
