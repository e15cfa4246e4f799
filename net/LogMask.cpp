/*
 * Builds log texts in which secret values are replaced by kMask. Both parameters and url decide by
 * the name alone, through secretName, and leave names, order and separators as they were, so a
 * masked line can still be matched to its request.
 */
#include "net/LogMask.h"

#include <cctype>

namespace net {

namespace {

// Keep these in lower case: they are searched for as substrings of a lowered name, so "pwd" finds
// "userPwd".
constexpr const char* kSecretWords[] = {"pwd", "pass", "token", "secret", "credential", "auth"};

std::string lowered(const std::string& text) {
    std::string lower;
    lower.reserve(text.size());
    for (char c : text) {
        lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    }
    return lower;
}

}  // namespace

bool LogMask::secretName(const std::string& name) {
    const std::string lower = lowered(name);
    for (const char* word : kSecretWords) {
        if (lower.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string LogMask::parameters(const Parameters* parameters) {
    std::string text;
    // No parameters at all gives an empty text, the same as an empty map.
    if (parameters == nullptr) {
        return text;
    }
    bool first = true;
    for (const auto& [name, value] : *parameters) {
        text += first ? "" : "&";
        text += name + "=" + (secretName(name) ? std::string(kMask) : value);
        first = false;
    }
    return text;
}

std::string LogMask::url(const std::string& url) {
    const size_t queryStart = url.find('?');
    if (queryStart == std::string::npos) {
        return url;
    }
    // A fragment ends the query and is copied unmasked: "h?a=1&token=x#f" becomes
    // "h?a=1&token=***#f".
    const size_t fragment = url.find('#', queryStart);
    const size_t queryEnd = fragment == std::string::npos ? url.size() : fragment;
    std::string text = url.substr(0, queryStart + 1);
    size_t pairStart = queryStart + 1;
    while (pairStart <= queryEnd) {
        size_t pairEnd = url.find('&', pairStart);
        if (pairEnd == std::string::npos || pairEnd > queryEnd) {
            pairEnd = queryEnd;
        }
        const std::string pair = url.substr(pairStart, pairEnd - pairStart);
        const size_t equals = pair.find('=');
        if (equals != std::string::npos && secretName(pair.substr(0, equals))) {
            text += pair.substr(0, equals + 1) + kMask;
        } else {
            text += pair;
        }
        if (pairEnd < queryEnd) {
            text += "&";
        }
        // Steps past the "&"; after the last pair this exceeds queryEnd and ends the loop.
        pairStart = pairEnd + 1;
    }
    return text + url.substr(queryEnd);
}

}  // namespace net
