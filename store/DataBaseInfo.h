// Any thread (records are values).
#pragma once

#include <initializer_list>
#include <string>

// Base of every stored record. A record whose key field is empty means "not found".
class DataBaseInfo {
public:
    virtual std::string toJson() const = 0;

protected:
    DataBaseInfo() = default;
    DataBaseInfo(const DataBaseInfo&) = default;
    DataBaseInfo(DataBaseInfo&&) = default;
    DataBaseInfo& operator=(const DataBaseInfo&) = default;
    DataBaseInfo& operator=(DataBaseInfo&&) = default;
    // records are held by value, never deleted through the base
    ~DataBaseInfo() = default;

    enum class JsonStyle { Tight, Spaced };
    // `value` is already in its written form: quoted() text or a number
    struct JsonMember {
        const char* name;
        std::string value;
    };
    static std::string quoted(const std::string& text);
    static std::string number(long long value);
    static std::string jsonObject(JsonStyle style, std::initializer_list<JsonMember> members);
};
