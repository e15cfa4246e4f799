// Any thread.
#pragma once

#include <rapidjson/document.h>

#include <string>
#include <string_view>

namespace base {

// Readers of one member of a parsed JSON object. A value that is not an object, a missing
// member and a member of another type all read as the fallback, so that a reader of outside
// input never trips over a shape it did not expect.

// The member of any type, or null.
inline const rapidjson::Value* member(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) {
        return nullptr;
    }
    const auto found = object.FindMember(name);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

// A text member whole, NULs inside it included.
inline std::string textMember(const rapidjson::Value& object, const char* name,
                              std::string_view fallback = {}) {
    const rapidjson::Value* value = member(object, name);
    if (value == nullptr || !value->IsString()) {
        return std::string(fallback);
    }
    return std::string(value->GetString(), value->GetStringLength());
}

// A number member that fits an int; any other number reads as the fallback.
inline int intMember(const rapidjson::Value& object, const char* name, int fallback = 0) {
    const rapidjson::Value* value = member(object, name);
    return value != nullptr && value->IsInt() ? value->GetInt() : fallback;
}

inline bool boolMember(const rapidjson::Value& object, const char* name, bool fallback = false) {
    const rapidjson::Value* value = member(object, name);
    return value != nullptr && value->IsBool() ? value->GetBool() : fallback;
}

// An array member, or null.
inline const rapidjson::Value* arrayMember(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* value = member(object, name);
    return value != nullptr && value->IsArray() ? value : nullptr;
}

// An object member, or null.
inline const rapidjson::Value* objectMember(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* value = member(object, name);
    return value != nullptr && value->IsObject() ? value : nullptr;
}

}  // namespace base
