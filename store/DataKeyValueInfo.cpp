/*
 * Keeps a flag of whatever kind as text and converts it on reading: the constructors turn their
 * argument into a string, and each getter parses that string afresh.
 */
#include "store/DataKeyValueInfo.h"

#include <climits>
#include <cstdlib>
#include <utility>

DataKeyValueInfo::DataKeyValueInfo(std::string key_, std::string value_, long date_)
    : key(std::move(key_)), value(std::move(value_)), date(date_) {}

// A null value is stored as empty text, since a std::string must not be built from a null pointer.
DataKeyValueInfo::DataKeyValueInfo(std::string key_, const char* value_, long date_)
    : DataKeyValueInfo(std::move(key_), std::string(value_ != nullptr ? value_ : ""), date_) {}

DataKeyValueInfo::DataKeyValueInfo(std::string key_, bool value_, long date_)
    : DataKeyValueInfo(std::move(key_), std::string(value_ ? "true" : "false"), date_) {}

std::string DataKeyValueInfo::toJson() const {
    return jsonObject(JsonStyle::Tight,
                      {{"key", quoted(key)}, {"value", quoted(value)}, {"date", number(date)}});
}

bool DataKeyValueInfo::getBooleanValue() const {
    return value == "true";
}

int DataKeyValueInfo::getIntValue() const {
    // clamped where atoi's behaviour would be undefined
    long number = getLongValue();
    return number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN : static_cast<int>(number);
}

// Reads the leading number only: "12ab" gives 12, while "true" or empty text gives 0. Out of
// range, strtol stops at LONG_MIN or LONG_MAX.
long DataKeyValueInfo::getLongValue() const {
    return std::strtol(value.c_str(), nullptr, 10);
}

double DataKeyValueInfo::getDoubleValue() const {
    return std::strtod(value.c_str(), nullptr);
}

float DataKeyValueInfo::getFloatValue() const {
    return static_cast<float>(getDoubleValue());
}
