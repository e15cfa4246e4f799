// Any thread.
#pragma once

#include <string>

#include "host/UrlOrigin.h"

namespace net {

// The host's reading of a URL's origin: the token goes only where the host's transport will
// really connect, so the check reads URLs as the transport does.
using UrlOrigin = host::UrlOrigin;

// True when `url` names the same scheme, host and port as `base`.
inline bool sameOrigin(const std::string& url, const std::string& base) {
    return host::sameOrigin(url, base);
}

}  // namespace net
