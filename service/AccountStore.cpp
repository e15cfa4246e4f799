/*
 * Keeps accounts and their sessions in memory and decides who a password, external id or token
 * belongs to. Phone accounts are found through byMobile and platform accounts through
 * byExternalId, both leading to an id in accounts. A successful sign-in calls newSession, whose
 * token userOfToken later turns back into a profile. All of this shared data is reached through
 * m_data.with, which holds the lock while its function runs; password hashing stays outside it.
 * Passwords are kept as salted hashes and tokens as digests, so neither is stored as plain text.
 */
#include "service/AccountStore.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace service {

namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
constexpr std::size_t kTokenBytes = 32;
// Taken from the type, so the keys newSession rebuilds from `issued` have the same length as those
// made from a whole digest.
constexpr std::size_t kDigestBytes = std::tuple_size<AccountStore::TokenDigest>::value;

// Two digits a byte, high half first: 0xa7 gives 10 and 7, so "a7". The 32 bytes of a token become
// 64 characters.
std::string toHex(const unsigned char* bytes, std::size_t size) {
    static const char* const kHex = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0f];
    }
    return text;
}

std::string randomBytes(std::size_t size) {
    std::string bytes(size, '\0');
    // RAND_bytes answers 1 only on success; with any other answer the buffer can't be used as a
    // secret.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(size)) != 1) {
        // a service that cannot make secrets must not make guessable ones
        std::fputs("service: no random bytes\n", stderr);
        std::abort();
    }
    return bytes;
}

std::string randomHex(std::size_t byteCount) {
    std::string bytes = randomBytes(byteCount);
    return toHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string newUserId() {
    std::string id("u");
    // 8 bytes make 16 hex digits, so an id is 17 characters long.
    id += randomHex(8);  // appended: GCC 12 misreads "u" + text at -O2 (-Wrestrict)
    return id;
}

// The digest type must have room for the 32 bytes SHA-256 writes.
AccountStore::TokenDigest sha256(const std::string& text) {
    AccountStore::TokenDigest digest{};
    EVP_Digest(text.data(), text.size(), digest.data(), nullptr, EVP_sha256(), nullptr);
    return digest;
}

std::string sha256Hex(const std::string& text) {
    AccountStore::TokenDigest digest = sha256(text);
    return toHex(digest.data(), digest.size());
}

}  // namespace

AccountStore::AccountStore() : AccountStore(Settings{}) {}

AccountStore::AccountStore(Settings settings) : m_settings(settings) {}

// PBKDF2 with HMAC-SHA-256. The same password, salt and iteration count give the same hash, which
// is how signIn checks a password; a hash made with another count would no longer match. It
// touches no shared data, so it can run without the lock.
std::string AccountStore::hashPassword(const std::string& password, const std::string& salt) const {
    std::string hash(kHashBytes, '\0');
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.data()),
                      static_cast<int>(salt.size()), m_settings.hashIterations, EVP_sha256(),
                      static_cast<int>(hash.size()), reinterpret_cast<unsigned char*>(hash.data()));
    return hash;
}

std::string AccountStore::newSession(Data& data, const std::string& userId,
                                     std::chrono::seconds lifetime) {
    const auto now = std::chrono::steady_clock::now();
    // Clears old sessions from the front of `issued`, which is in order of issue. With an expired,
    // a revoked and a live token in that order, the first two go and the loop stops at the third.
    // Stopping there is enough because the callers all pass the same lifetime, so later tokens do
    // not expire earlier. A digest whose token is already gone from `tokens` is just dropped.
    while (!data.issued.empty()) {
        auto oldest = data.tokens.find(toHex(data.issued.front().data(), kDigestBytes));
        if (oldest != data.tokens.end()) {
            if (oldest->second.expiresAt > now) {
                break;
            }
            data.tokens.erase(oldest);
        }
        data.issued.pop_front();
    }
    std::string token = randomHex(kTokenBytes);
    TokenDigest digest = sha256(token);
    // Only the digest is kept, so the token itself can be handed out here and not read back later.
    // The steady clock keeps the lifetime right when the system time is changed.
    data.tokens[toHex(digest.data(), digest.size())] = Token{userId, now + lifetime};
    data.issued.push_back(digest);
    return token;
}

AccountStore::Result AccountStore::addPhoneAccount(const std::string& mobile,
                                                   const std::string& password, Profile profile,
                                                   Profile* created) {
    if (mobile.empty() || password.empty()) {
        return Result::Invalid;
    }
    // Salt and hash are made before the lock is taken, so a slow hash does not hold up other
    // calls; for a number already in use the work is thrown away.
    std::string salt = randomBytes(kSaltBytes);
    std::string hash = hashPassword(password, salt);
    if (profile.userId.empty()) {
        profile.userId = newUserId();
    }
    if (!profile.loginName) {
        profile.loginName = mobile;
    }
    return m_data.with([&](Data& data) {
        // Both checks come before the first write, so a refused account leaves the store as it
        // was. Check and writes share one lock, so of two calls with the same number only one
        // succeeds.
        if (data.byMobile.count(mobile) != 0 || data.accounts.count(profile.userId) != 0) {
            return Result::AlreadyExists;
        }
        data.byMobile[mobile] = profile.userId;
        if (created != nullptr) {
            *created = profile;
        }
        // Copied first because `profile` is moved from on the right, which is evaluated before the
        // index on the left; indexing by profile.userId would use a moved-from text.
        std::string userId = profile.userId;
        data.accounts[userId] = Account{std::move(profile), std::move(salt), std::move(hash)};
        return Result::Ok;
    });
}

AccountStore::Result AccountStore::signIn(const std::string& mobile, const std::string& password,
                                          Session* session) {
    struct Stored {
        std::string userId, salt, hash;
    };
    std::optional<Stored> stored = m_data.with([&](const Data& data) -> std::optional<Stored> {
        auto id = data.byMobile.find(mobile);
        if (id == data.byMobile.end()) {
            return std::nullopt;
        }
        // at() relies on byMobile only naming accounts that exist: addPhoneAccount writes both
        // under one lock, and no account is removed here.
        const Account& account = data.accounts.at(id->second);
        return Stored{id->second, account.salt, account.passwordHash};
    });
    if (!stored) {
        return Result::NotFound;
    }
    // hashed outside the lock: it is slow on purpose
    std::string hash = hashPassword(password, stored->salt);
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the sizes are compared
    // first. Its time does not depend on where the bytes differ.
    if (stored->hash.size() != hash.size() ||
        CRYPTO_memcmp(stored->hash.data(), hash.data(), hash.size()) != 0) {
        return Result::WrongPassword;
    }
    return m_data.with([&](Data& data) {
        auto account = data.accounts.find(stored->userId);
        // Without this second look, a sign-in with the old password could add a session just after
        // changePassword had ended them all. A new salt changes the hash even if the same password
        // is set again.
        if (account == data.accounts.end() || account->second.passwordHash != stored->hash) {
            return Result::WrongPassword;  // changed while we were hashing
        }
        // With a null session the call only checks the password and issues no token.
        if (session != nullptr) {
            session->user = account->second.profile;
            session->token = newSession(data, stored->userId, m_settings.tokenLifetime);
        }
        return Result::Ok;
    });
}

AccountStore::Result AccountStore::changePassword(const std::string& mobile,
                                                  const std::string& newPassword) {
    if (newPassword.empty()) {
        return Result::Invalid;
    }
    std::string salt = randomBytes(kSaltBytes);
    std::string hash = hashPassword(newPassword, salt);
    return m_data.with([&](Data& data) {
        auto id = data.byMobile.find(mobile);
        if (id == data.byMobile.end()) {
            return Result::NotFound;
        }
        Account& account = data.accounts.at(id->second);
        account.salt = std::move(salt);
        account.passwordHash = std::move(hash);
        // Ends the account's sessions under the same lock as the new hash, so no old token
        // outlives the change. erase gives the next position, so the loop advances only when it
        // keeps an entry. The digests left in `issued` are dropped later by newSession.
        for (auto token = data.tokens.begin(); token != data.tokens.end();) {
            token = token->second.userId == id->second ? data.tokens.erase(token) : ++token;
        }
        return Result::Ok;
    });
}

AccountStore::Session AccountStore::signInExternal(const std::string& platform,
                                                   const std::string& externalId,
                                                   const Profile& defaults) {
    // The platform is part of the key, so "weixin:7" and "weibo:7" are different accounts.
    std::string key = platform + ":" + externalId;
    return m_data.with([&](Data& data) {
        auto id = data.byExternalId.find(key);
        // Looking up and creating under one lock keeps two first sign-ins at the same time from
        // making two accounts. The new account has no salt, hash or mobile entry, so signIn can't
        // reach it. Any id in `defaults` is replaced.
        if (id == data.byExternalId.end()) {
            Profile profile = defaults;
            profile.userId = newUserId();
            id = data.byExternalId.emplace(key, profile.userId).first;
            data.accounts[profile.userId] = Account{profile, {}, {}};
        }
        Session session;
        session.user = data.accounts.at(id->second).profile;
        session.token = newSession(data, id->second, m_settings.tokenLifetime);
        return session;
    });
}

std::optional<AccountStore::Profile> AccountStore::userOfToken(const std::string& token) const {
    if (token.empty()) {
        return std::nullopt;
    }
    std::string key = sha256Hex(token);
    return m_data.with([&](const Data& data) -> std::optional<Profile> {
        auto found = data.tokens.find(key);
        if (found == data.tokens.end() ||
            found->second.expiresAt <= std::chrono::steady_clock::now()) {
            return std::nullopt;
        }
        auto account = data.accounts.find(found->second.userId);
        if (account == data.accounts.end()) {
            return std::nullopt;
        }
        return account->second.profile;
    });
}

// True when the token was still stored, even if it had expired. Its digest stays in `issued` until
// newSession gets to it.
bool AccountStore::revoke(const std::string& token) {
    std::string key = sha256Hex(token);
    return m_data.with([&](Data& data) { return data.tokens.erase(key) != 0; });
}

void AccountStore::expireAllTokens() {
    auto now = std::chrono::steady_clock::now();
    m_data.with([&](Data& data) {
        for (auto& [key, token] : data.tokens) {
            // Enough to refuse them at once, since userOfToken wants a later time. The entries
            // remain until the next newSession clears them.
            token.expiresAt = now;
        }
    });
}

// Makes a session from a user id alone, with no password asked; an unknown id gives nothing.
std::optional<AccountStore::Session> AccountStore::issueSession(const std::string& userId) {
    return m_data.with([&](Data& data) -> std::optional<Session> {
        auto account = data.accounts.find(userId);
        if (account == data.accounts.end()) {
            return std::nullopt;
        }
        Session session;
        session.user = account->second.profile;
        session.token = newSession(data, userId, m_settings.tokenLifetime);
        return session;
    });
}

// Expired sessions count too until newSession clears them.
std::size_t AccountStore::sessionCount() const {
    return m_data.with([](const Data& data) { return data.tokens.size(); });
}

std::optional<AccountStore::Profile> AccountStore::updateProfile(
    const std::string& userId, const std::optional<std::string>& userName,
    std::optional<int> userSex) {
    return m_data.with([&](Data& data) -> std::optional<Profile> {
        auto account = data.accounts.find(userId);
        if (account == data.accounts.end()) {
            return std::nullopt;
        }
        // A value that is not given leaves the stored one alone. The range of the sex is not
        // checked here; updateProfileAnswer does that with parseSex.
        if (userName) {
            account->second.profile.userName = userName;
        }
        if (userSex) {
            account->second.profile.userSex = *userSex;
        }
        return account->second.profile;
    });
}

// Answers a copy, so the caller can read it after the lock is released.
std::optional<AccountStore::Profile> AccountStore::findByMobile(const std::string& mobile) const {
    return m_data.with([&](const Data& data) -> std::optional<Profile> {
        auto id = data.byMobile.find(mobile);
        if (id == data.byMobile.end()) {
            return std::nullopt;
        }
        return data.accounts.at(id->second).profile;
    });
}

}  // namespace service
