/*
 * Builds form bodies and query texts from a parameter map; both go through joined, which escapes
 * each name and value, and they differ only in how a blank is written.
 */
#include "net/UrlEncoding.h"

namespace net {

namespace {

// Plain ASCII ranges keep the result independent of the locale, which isalnum would not.
bool unreserved(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
           c == '.' || c == '_' || c == '*';
}

std::string joined(const UrlEncoding::Parameters& parameters, bool blankAsPlus) {
    std::string text;
    bool first = true;
    // An empty map gives an empty text; an empty value still leaves its "name=".
    for (const auto& [name, value] : parameters) {
        if (!first) {
            text += "&";
        }
        text += UrlEncoding::escape(name, blankAsPlus);
        text += "=";
        text += UrlEncoding::escape(value, blankAsPlus);
        first = false;
    }
    return text;
}

}  // namespace

std::string UrlEncoding::escape(const std::string& text, bool blankAsPlus) {
    static const char* kDigits = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    // Unsigned, so that bytes above 0x7F index kDigits correctly: 0xC3 gives digits 12 and 3,
    // hence "%C3".
    for (unsigned char c : text) {
        if (unreserved(c)) {
            escaped.push_back(char(c));
        } else if (c == ' ' && blankAsPlus) {
            escaped.push_back('+');
        } else {
            escaped.push_back('%');
            escaped.push_back(kDigits[c >> 4]);
            escaped.push_back(kDigits[c & 15]);
        }
    }
    return escaped;
}

std::string UrlEncoding::form(const Parameters& parameters) {
    return joined(parameters, true);
}

std::string UrlEncoding::query(const Parameters& parameters) {
    return joined(parameters, false);
}

}  // namespace net
