// Any thread.
#pragma once

#include <optional>
#include <string>

namespace net {

// Scheme, host and port of an absolute http or https URL, lower-cased, the port
// filled in from the scheme when the URL leaves it out.
struct UrlOrigin {
    std::string scheme;
    std::string host;
    unsigned port = 0;

    bool operator==(const UrlOrigin&) const = default;

    // Empty for anything that is not a well-formed absolute http(s) URL.
    static std::optional<UrlOrigin> of(const std::string& url);
};

// True when `url` names the same scheme, host and port as `base`.
bool sameOrigin(const std::string& url, const std::string& base);

}  // namespace net
