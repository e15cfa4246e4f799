// Any thread (a value).
#pragma once

#include <string>

#include "store/DataBaseInfo.h"

// One downloaded file in the app's writable directory.
class DataFileInfo final : public DataBaseInfo {
public:
    DataFileInfo() = default;
    DataFileInfo(const DataFileInfo&) = default;
    DataFileInfo(DataFileInfo&&) = default;
    DataFileInfo& operator=(const DataFileInfo&) = default;
    DataFileInfo& operator=(DataFileInfo&&) = default;

    std::string toJson() const override;

    std::string fileId;
    std::string sourceUrl;
    // the name inside the writable directory
    std::string fileName;
    // 32 lower-case hexadecimal digits; empty when no file was found
    std::string fileMd5;
};
