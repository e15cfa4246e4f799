#include "host/UrlOrigin.h"

#include <arpa/inet.h>

#include <cctype>
#include <vector>

namespace host {

namespace {

constexpr size_t kLongestHost = 253;

std::string lowered(std::string text) {
    for (char& c : text) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

bool allDigits(const std::string& text) {
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// Printable ASCII without the blank: a parser that meets anything else guesses.
bool plainText(const std::string& text) {
    for (unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7f) {
            return false;
        }
    }
    return true;
}

unsigned defaultPort(const std::string& scheme) {
    if (scheme == "http") {
        return 80;
    }
    if (scheme == "https") {
        return 443;
    }
    return 0;
}

std::vector<std::string> labels(const std::string& host) {
    std::vector<std::string> pieces(1);
    for (char c : host) {
        if (c == '.') {
            pieces.emplace_back();
        } else {
            pieces.back().push_back(c);
        }
    }
    return pieces;
}

// A dotted quad of four decimal numbers without leading zeros, as every parser reads it.
bool canonicalIpv4(const std::vector<std::string>& parts) {
    if (parts.size() != 4) {
        return false;
    }
    for (const std::string& part : parts) {
        if (part.empty() || part.size() > 3 || !allDigits(part) ||
            (part.size() > 1 && part[0] == '0') || std::stoi(part) > 255) {
            return false;
        }
    }
    return true;
}

// "[...]" in its shortest form, or empty.
std::string canonicalIpv6(const std::string& bracketed) {
    if (bracketed.size() < 3 || bracketed.front() != '[' || bracketed.back() != ']') {
        return {};
    }
    const std::string inner = bracketed.substr(1, bracketed.size() - 2);
    for (char c : inner) {
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') {
            return {};  // zone ids included: they name no host of their own
        }
    }
    in6_addr address{};
    if (inet_pton(AF_INET6, inner.c_str(), &address) != 1) {
        return {};
    }
    char text[INET6_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET6, &address, text, sizeof text) == nullptr) {
        return {};
    }
    return "[" + std::string(text) + "]";
}

// A host name in lower case, or empty when some parser could read it another way.
std::string checkedName(const std::string& host) {
    if (host.empty() || host.size() > kLongestHost) {
        return {};
    }
    for (char c : host) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_') {
            return {};
        }
    }
    std::vector<std::string> parts = labels(host);
    // one trailing dot is a name of its own ("h." is not "h"); any other empty label is not
    if (parts.size() > 1 && parts.back().empty()) {
        parts.pop_back();
    }
    for (const std::string& part : parts) {
        if (part.empty()) {
            return {};
        }
    }
    // a numeric last label makes parsers read the whole as an IPv4 address, each in its way
    const std::string& last = parts.back();
    const bool numeric = allDigits(last) ||
                         (last.size() > 1 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X'));
    if (numeric && !(canonicalIpv4(parts) && parts.size() == labels(host).size())) {
        return {};
    }
    return lowered(host);
}

}  // namespace

std::optional<UrlOrigin> UrlOrigin::fromParts(const std::string& scheme, const std::string& host,
                                              unsigned port) {
    UrlOrigin origin;
    origin.scheme = lowered(scheme);
    const unsigned fallback = defaultPort(origin.scheme);
    if (fallback == 0 || port > 65535) {
        return std::nullopt;
    }
    origin.host = !host.empty() && host.front() == '[' ? canonicalIpv6(host) : checkedName(host);
    if (origin.host.empty()) {
        return std::nullopt;
    }
    origin.port = port == 0 ? fallback : port;
    return origin;
}

std::optional<UrlOrigin> UrlOrigin::of(const std::string& url) {
    if (!plainText(url)) {
        return std::nullopt;
    }
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) {
        return std::nullopt;
    }
    const std::string scheme = url.substr(0, schemeEnd);
    const size_t authorityStart = schemeEnd + 3;
    // where every parser agrees the authority ends; a backslash inside is refused below
    const size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    const std::string authority = url.substr(authorityStart, authorityEnd == std::string::npos
                                                                 ? std::string::npos
                                                                 : authorityEnd - authorityStart);
    // user information never belongs to the origin and only serves to hide the host;
    // percent-encoding in a host is decoded by some parsers and not by others
    if (authority.find_first_of("@\\%") != std::string::npos) {
        return std::nullopt;
    }

    std::string host = authority;
    std::string port;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) {
            return std::nullopt;
        }
        host = authority.substr(0, close + 1);
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                return std::nullopt;
            }
            port = rest.substr(1);
        }
    } else {
        const size_t colon = authority.find(':');
        if (colon != std::string::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
    }
    unsigned portNumber = 0;  // an empty port is the scheme's, as RFC 3986 has it
    if (!port.empty()) {
        if (port.size() > 5 || !allDigits(port)) {
            return std::nullopt;
        }
        portNumber = unsigned(std::stoul(port));
        if (portNumber == 0) {
            return std::nullopt;
        }
    }
    return fromParts(scheme, host, portNumber);
}

bool sameOrigin(const std::string& url, const std::string& base) {
    const std::optional<UrlOrigin> target = UrlOrigin::of(url);
    const std::optional<UrlOrigin> service = UrlOrigin::of(base);
    return target && service && *target == *service;
}

}  // namespace host
