/*
 * Reduces an http or https URL to its scheme, host and port, so that two URLs can be compared by
 * where they lead. The text is cut from left to right, and the first part that cannot be read ends
 * the attempt with nullopt. An unreadable URL matches nothing, not even itself.
 */
#include "net/UrlOrigin.h"

#include <cctype>

namespace net {

namespace {

std::string lowered(std::string text) {
    for (char& c : text) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The limit of five digits keeps the later std::stoul from overflowing; "00080" passes and reads
// as 80, while "000080" is refused.
bool allDigits(const std::string& text) {
    if (text.empty() || text.size() > 5) {
        return false;
    }
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// A percent sign is refused, so a host is compared as written and needs no decoding.
bool hostCharacterAllowed(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

}  // namespace

std::optional<UrlOrigin> UrlOrigin::of(const std::string& url) {
    size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) {
        return std::nullopt;
    }
    UrlOrigin origin;
    origin.scheme = lowered(url.substr(0, schemeEnd));
    unsigned defaultPort = 0;
    if (origin.scheme == "http") {
        defaultPort = 80;
    } else if (origin.scheme == "https") {
        defaultPort = 443;
    } else {
        return std::nullopt;
    }

    size_t authorityStart = schemeEnd + 3;
    size_t authorityEnd = url.find_first_of("/?#\\", authorityStart);
    std::string authority = url.substr(authorityStart, authorityEnd == std::string::npos
                                                           ? std::string::npos
                                                           : authorityEnd - authorityStart);
    // user information never belongs to the origin, and makes the URL suspect
    if (authority.find('@') != std::string::npos) {
        return std::nullopt;
    }

    std::string host = authority;
    std::string port;
    if (!authority.empty() && authority.front() == '[') {
        // Colons inside the brackets belong to the address: "[::1]:8080" gives the host "[::1]",
        // brackets kept, and the port "8080".
        size_t close = authority.find(']');
        if (close == std::string::npos) {
            return std::nullopt;
        }
        host = authority.substr(0, close + 1);
        std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                return std::nullopt;
            }
            port = rest.substr(1);
        }
    } else {
        // The first colon splits, so "a:1:2" leaves the port "1:2", which allDigits refuses.
        size_t colon = authority.find(':');
        if (colon != std::string::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
        for (char c : host) {
            if (!hostCharacterAllowed(c)) {
                return std::nullopt;
            }
        }
    }
    if (host.empty()) {
        return std::nullopt;
    }
    origin.host = lowered(host);
    if (port.empty()) {
        origin.port = defaultPort;
    } else {
        if (!allDigits(port)) {
            return std::nullopt;
        }
        unsigned long value = std::stoul(port);
        if (value == 0 || value > 65535) {
            return std::nullopt;
        }
        origin.port = unsigned(value);
    }
    return origin;
}

bool sameOrigin(const std::string& url, const std::string& base) {
    std::optional<UrlOrigin> target = UrlOrigin::of(url);
    std::optional<UrlOrigin> service = UrlOrigin::of(base);
    return target && service && *target == *service;
}

}  // namespace net
