// Any thread.
#pragma once

#include <optional>
#include <string>

namespace host {

// Scheme, host and port of an absolute http or https URL, as the host's transport will
// connect to them: scheme and host lower-cased, an IPv6 literal in its shortest form, the
// port filled in from the scheme when the URL leaves it out.
//
// The reading is strict on purpose. URL parsers disagree on backslashes, user information,
// percent-encoded or numeric shorthand hosts; a URL that some parser could read as another
// host is refused here, and the transport refuses to send what this does not accept.
struct UrlOrigin {
    std::string scheme;
    std::string host;
    unsigned port = 0;

    bool operator==(const UrlOrigin&) const = default;

    // Empty for anything that is not a plain absolute http(s) URL.
    static std::optional<UrlOrigin> of(const std::string& url);

    // The same checks and spelling for an origin another parser took apart; `port` 0 means
    // the scheme's default.
    static std::optional<UrlOrigin> fromParts(const std::string& scheme, const std::string& host,
                                              unsigned port);
};

// True when `url` names the same scheme, host and port as `base`; false when either is refused.
bool sameOrigin(const std::string& url, const std::string& base);

}  // namespace host
