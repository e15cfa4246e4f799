// Any thread.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/Guarded.h"

namespace service {

// The service's accounts and sign-in tokens. Passwords are kept only as salted
// PBKDF2-HMAC-SHA256 hashes; tokens are random and kept only as their SHA-256.
class AccountStore {
public:
    struct Profile {
        std::string userId;
        std::optional<std::string> userName;
        std::optional<std::string> loginName;
        std::optional<std::string> userBirthday;
        int userSex = 2;
        std::optional<std::string> headImg;  // a file path inside the file folder
    };

    struct Session {
        std::string token;
        Profile user;
    };

    enum class Result { Ok, NotFound, WrongPassword, AlreadyExists, Invalid };
    // SHA-256 of a token
    using TokenDigest = std::array<unsigned char, 32>;

    struct Settings {
        int hashIterations = 100000;
        std::chrono::seconds tokenLifetime{7 * 24 * 3600};
    };

    AccountStore();
    explicit AccountStore(Settings settings);

    // A phone account; the profile's userId is made when empty. Invalid for an empty
    // mobile or password, AlreadyExists when the mobile has an account.
    Result addPhoneAccount(const std::string& mobile, const std::string& password, Profile profile,
                           Profile* created = nullptr);
    Result signIn(const std::string& mobile, const std::string& password, Session* session);
    // Ends every session of that account.
    Result changePassword(const std::string& mobile, const std::string& newPassword);

    // An account of another sign-in platform, made on its first sign-in from `defaults`.
    Session signInExternal(const std::string& platform, const std::string& externalId,
                           const Profile& defaults);

    // The user a token belongs to, while it is known and not expired.
    std::optional<Profile> userOfToken(const std::string& token) const;
    // False when the token was not known.
    bool revoke(const std::string& token);
    // Every token issued so far counts as expired from now on.
    void expireAllTokens();
    // A session for an existing account without its password (for the tools and tests).
    std::optional<Session> issueSession(const std::string& userId);
    // The sessions held, expired ones not yet let go of included.
    std::size_t sessionCount() const;

    // The changed profile, or nothing when the account does not exist.
    std::optional<Profile> updateProfile(const std::string& userId,
                                         const std::optional<std::string>& userName,
                                         std::optional<int> userSex);
    std::optional<Profile> findByMobile(const std::string& mobile) const;

private:
    struct Account {
        Profile profile;
        std::string salt;
        std::string passwordHash;
    };
    struct Token {
        std::string userId;
        std::chrono::steady_clock::time_point expiresAt;
    };
    struct Data {
        std::unordered_map<std::string, Account> accounts;  // by userId
        std::unordered_map<std::string, std::string> byMobile;
        std::unordered_map<std::string, std::string> byExternalId;
        std::unordered_map<std::string, Token> tokens;  // by the token's SHA-256
        // the keys of `tokens`, as digests, in the order issued, which, all living equally
        // long, is the order they expire in; one whose token has gone waits for its turn
        std::deque<TokenDigest> issued;
    };

    std::string hashPassword(const std::string& password, const std::string& salt) const;
    // Lets go of the expired sessions first, so that they never pile up.
    static std::string newSession(Data& data, const std::string& userId,
                                  std::chrono::seconds lifetime);

    Settings m_settings;
    base::Guarded<Data> m_data;
};

}  // namespace service
