// Any thread.
#pragma once

#include <map>
#include <string>

namespace net {

// Texts for the log with every password, token or credential value replaced by "***".
class LogMask {
public:
    using Parameters = std::map<std::string, std::string>;

    static constexpr const char* kMask = "***";

    // A parameter name that carries a secret ("userPwd", "token", "authCredential", ...).
    static bool secretName(const std::string& name);
    // "name=value" pairs joined by "&", the secret values masked.
    static std::string parameters(const Parameters* parameters);
    // The URL with the values of its secret query parameters masked.
    static std::string url(const std::string& url);
};

}  // namespace net
