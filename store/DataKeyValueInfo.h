// Any thread (a value).
#pragma once

#include <string>

#include "store/DataBaseInfo.h"

// A named flag and the time it was last written.
class DataKeyValueInfo final : public DataBaseInfo {
public:
    DataKeyValueInfo() = default;
    DataKeyValueInfo(std::string key, std::string value, long date);
    // without it a literal value would pick the bool constructor
    DataKeyValueInfo(std::string key, const char* value, long date);
    // stores "true" or "false"
    DataKeyValueInfo(std::string key, bool value, long date);
    DataKeyValueInfo(const DataKeyValueInfo&) = default;
    DataKeyValueInfo(DataKeyValueInfo&&) = default;
    DataKeyValueInfo& operator=(const DataKeyValueInfo&) = default;
    DataKeyValueInfo& operator=(DataKeyValueInfo&&) = default;

    std::string toJson() const override;

    // exactly "true"
    bool getBooleanValue() const;
    int getIntValue() const;
    long getLongValue() const;
    double getDoubleValue() const;
    float getFloatValue() const;

    std::string key;
    std::string value;
    // seconds since the Unix epoch
    long date = 0;
};
