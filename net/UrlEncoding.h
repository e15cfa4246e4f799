// Any thread.
#pragma once

#include <map>
#include <string>

namespace net {

// Parameters as they travel, each name and value escaped so that no "&", "=", "+" or "%"
// inside one can start or end another. Pairs in ascending name order, joined by "&".
class UrlEncoding {
public:
    using Parameters = std::map<std::string, std::string>;

    // application/x-www-form-urlencoded: a blank becomes "+".
    static std::string form(const Parameters& parameters);
    // URL query text: a blank becomes "%20", which every server reads as a blank.
    static std::string query(const Parameters& parameters);

    // One text escaped: letters, digits and "-._*" stay, everything else becomes %XX.
    static std::string escape(const std::string& text, bool blankAsPlus);
};

}  // namespace net
