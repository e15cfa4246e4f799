/*
 * Builds the JSON text of stored records: a record writes its fields with quoted() or number(),
 * and jsonObject() joins them in the order given.
 */
#include "store/DataBaseInfo.h"

std::string DataBaseInfo::quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string DataBaseInfo::number(long long value) {
    return std::to_string(value);
}

std::string DataBaseInfo::jsonObject(JsonStyle style, std::initializer_list<JsonMember> members) {
    // Spaced with a=1 and b=2 gives { "a": 1, "b": 2 }; Tight drops only the two inner blanks.
    std::string text = style == JsonStyle::Spaced ? "{ " : "{";
    bool first = true;
    for (const auto& member : members) {
        if (!first) {
            text += ", ";
        }
        first = false;
        text += "\"";
        text += member.name;
        text += "\": ";
        text += member.value;
    }
    text += style == JsonStyle::Spaced ? " }" : "}";
    return text;
}
