// Any thread (a value).
#pragma once

#include <string>

#include "store/DataBaseInfo.h"

// The last successful answer of the web service to one request.
class DataWebServiceDataCacheInfo final : public DataBaseInfo {
public:
    DataWebServiceDataCacheInfo() = default;
    DataWebServiceDataCacheInfo(std::string id, std::string url, std::string res, long date);
    DataWebServiceDataCacheInfo(const DataWebServiceDataCacheInfo&) = default;
    DataWebServiceDataCacheInfo(DataWebServiceDataCacheInfo&&) = default;
    DataWebServiceDataCacheInfo& operator=(const DataWebServiceDataCacheInfo&) = default;
    DataWebServiceDataCacheInfo& operator=(DataWebServiceDataCacheInfo&&) = default;

    std::string toJson() const override;

    // a fresh UUID per inserted row
    std::string id;
    // the request's cache key
    std::string url;
    std::string res;
    // seconds since the Unix epoch
    long date = 0;
};
