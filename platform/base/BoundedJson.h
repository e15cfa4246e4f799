// Any thread.
#pragma once

#include <rapidjson/document.h>

#include <string_view>

namespace base {

// Deeper than any answer, page message or form we exchange; far below what a
// recursive walk of the parsed value could not survive.
inline constexpr int kJsonDepthLimit = 128;

// Whether the arrays and objects of `text` nest at most `limit` deep, counting
// brackets outside strings only. Malformed text may pass: the parser judges it.
inline bool jsonNestingWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > limit) {
                    return false;
                }
                break;
            case ']':
            case '}':
                --depth;
                break;
            default:
                break;
        }
    }
    return true;
}

// Parses outside input without recursion and within the depth limit. A raw NUL is
// never JSON, and RapidJSON would take it for the end of the text, so it fails too.
// False when the text is not parsed; `document` then holds no usable value.
template <typename Document>
bool parseBoundedJson(Document& document, std::string_view text, int depthLimit = kJsonDepthLimit) {
    if (text.find('\0') != std::string_view::npos || !jsonNestingWithin(text, depthLimit)) {
        document.SetNull();
        return false;
    }
    document.template Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    return !document.HasParseError();
}

}  // namespace base
