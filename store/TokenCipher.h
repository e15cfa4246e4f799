// Any thread.
#pragma once

#include <optional>
#include <string>

// The form in which the user table keeps a token: AES-256-GCM under the key store's
// key, with a fresh nonce per seal, bound to the account it belongs to.
// Text form: "wt1:" + base64(nonce | ciphertext | tag).
class TokenCipher {
public:
    // Nothing when no key can be had; the caller must not store the token then.
    static std::optional<std::string> seal(const std::string& token, const std::string& userId);
    // Nothing when the text is not a token sealed for this account under this device's key.
    // An empty text opens as an empty token.
    static std::optional<std::string> open(const std::string& sealed, const std::string& userId);
};
