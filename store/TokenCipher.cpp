/*
 * Seals and opens user tokens with AES-256-GCM through OpenSSL, under a key from the key store.
 * Sealing draws a random nonce, encrypts the token, appends the authentication tag and writes the
 * whole as prefixed base64. Opening takes the same steps backwards and gives nothing if the
 * prefix, the base64, the length, the key or the tag does not fit. The user id goes into the tag
 * in both directions without being stored in the text, so both calls must be given the same id.
 */
#include "store/TokenCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <vector>

#include "kits/KeyStore.h"

namespace {

// open refuses any non-empty text that does not start with this, so changing it makes the tokens
// already stored unreadable.
constexpr const char* kPrefix = "wt1:";
constexpr const char* kKeyAlias = "wumble.user-token";
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

using Bytes = std::vector<unsigned char>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// the column and account that a sealed text belongs to, so it cannot be moved to another row
std::string associatedData(const std::string& userId) {
    // Authenticated but not encrypted. seal and open must build exactly the same bytes, so a
    // changed label would make stored tokens fail their tag check.
    return "table_user.token\n" + userId;
}

// Overwrites its key bytes when the scope ends, so each early return below is covered.
// OPENSSL_cleanse is used because a plain memset before destruction may be optimised away. Copying
// is forbidden, as it would spread the key.
class WipedKey {
public:
    explicit WipedKey(kits::KeyStore::Key key) : m_key(key) {}
    ~WipedKey() { OPENSSL_cleanse(m_key.data(), m_key.size()); }
    WipedKey(const WipedKey&) = delete;
    WipedKey& operator=(const WipedKey&) = delete;
    const unsigned char* data() const { return m_key.data(); }

private:
    kits::KeyStore::Key m_key;
};

std::optional<kits::KeyStore::Key> tokenKey() {
    return kits::KeyStore::getInstance()->getOrCreateKey(kKeyAlias);
}

std::string toBase64(const Bytes& bytes) {
    // Four characters for every three bytes begun: 28 bytes give 4 * (30 / 3) = 40.
    // EVP_EncodeBlock also writes a closing zero byte, which falls on the string's own terminator,
    // and does not count it in the length.
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                 static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(length));
    return text;
}

bool isBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

std::optional<Bytes> fromBase64(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) {
        return std::nullopt;
    }
    size_t padding = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // '=' may stand only in the last two places, and nothing else may follow it: "AB=C" is
        // refused at the C. The check is made here because EVP_DecodeBlock tolerates surrounding
        // white space and does not report the padding.
        if (c == '=' && i + 2 >= text.size()) {
            ++padding;
        } else if (!isBase64Char(c) || padding > 0) {
            return std::nullopt;
        }
    }
    if (padding > 2) {
        return std::nullopt;
    }
    Bytes bytes(text.size() / 4 * 3);
    int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                 static_cast<int>(text.size()));
    if (length < 0 || static_cast<size_t>(length) < padding) {
        return std::nullopt;
    }
    // EVP_DecodeBlock counts padding as zero bytes. 40 characters ending in "==" decode to 30
    // bytes, of which 28 are real.
    bytes.resize(static_cast<size_t>(length) - padding);
    return bytes;
}

}  // namespace

std::optional<std::string> TokenCipher::seal(const std::string& token, const std::string& userId) {
    auto key = tokenKey();
    if (!key) {
        return std::nullopt;
    }
    WipedKey wiped(*key);
    // The holder wipes its own copy on return, but the optional would leave its bytes behind, so
    // they are cleared here.
    OPENSSL_cleanse(key->data(), key->size());

    // One buffer holds nonce, ciphertext and tag in that order. GCM does not pad, so a token of 5
    // bytes takes 12 + 5 + 16 = 33 bytes, which is 44 base64 characters plus the prefix.
    Bytes out(kNonceSize + token.size() + kTagSize);
    unsigned char* nonce = out.data();
    unsigned char* ciphertext = nonce + kNonceSize;
    unsigned char* tag = ciphertext + token.size();
    // GCM loses its protection when a nonce repeats under one key, so without random bytes nothing
    // is sealed.
    if (RAND_bytes(nonce, kNonceSize) != 1) {
        return std::nullopt;
    }
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::string aad = associatedData(userId);
    int length = 0;
    // The order matters: the nonce length is set before the nonce is given, the associated data
    // (null output) goes in before the token, and the tag exists only after the final call. &&
    // stops at the first step that fails.
    bool ok =
        context != nullptr &&
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, wiped.data(), nonce) == 1 &&
        EVP_EncryptUpdate(context.get(), nullptr, &length,
                          reinterpret_cast<const unsigned char*>(aad.data()),
                          static_cast<int>(aad.size())) == 1 &&
        EVP_EncryptUpdate(context.get(), ciphertext, &length,
                          reinterpret_cast<const unsigned char*>(token.data()),
                          static_cast<int>(token.size())) == 1 &&
        EVP_EncryptFinal_ex(context.get(), ciphertext + length, &length) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
    if (!ok) {
        return std::nullopt;
    }
    return kPrefix + toBase64(out);
}

std::optional<std::string> TokenCipher::open(const std::string& sealed, const std::string& userId) {
    if (sealed.empty()) {
        return std::string();
    }
    const std::string prefix = kPrefix;
    if (sealed.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    auto bytes = fromBase64(sealed.substr(prefix.size()));
    // 28 bytes are what an empty token takes. Anything shorter would make the unsigned subtraction
    // for ciphertextSize wrap round to a huge number.
    if (!bytes || bytes->size() < static_cast<size_t>(kNonceSize + kTagSize)) {
        return std::nullopt;
    }
    auto key = tokenKey();
    if (!key) {
        return std::nullopt;
    }
    WipedKey wiped(*key);
    OPENSSL_cleanse(key->data(), key->size());

    const unsigned char* nonce = bytes->data();
    const unsigned char* ciphertext = nonce + kNonceSize;
    size_t ciphertextSize = bytes->size() - kNonceSize - kTagSize;
    // Copied because the ctrl call takes a pointer to writable memory, while ciphertext is const.
    Bytes tag(ciphertext + ciphertextSize, ciphertext + ciphertextSize + kTagSize);
    std::string token(ciphertextSize, '\0');
    auto* plain = reinterpret_cast<unsigned char*>(token.data());

    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::string aad = associatedData(userId);
    int length = 0;
    // The tag must be set before the final call, which is where it is compared. By then the update
    // call has already written plain text that is not yet proven genuine.
    bool ok =
        context != nullptr &&
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, wiped.data(), nonce) == 1 &&
        EVP_DecryptUpdate(context.get(), nullptr, &length,
                          reinterpret_cast<const unsigned char*>(aad.data()),
                          static_cast<int>(aad.size())) == 1 &&
        EVP_DecryptUpdate(context.get(), plain, &length, ciphertext,
                          static_cast<int>(ciphertextSize)) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(context.get(), plain + length, &length) == 1;
    if (!ok) {
        // The buffer may hold decrypted but unverified text, so it is wiped and never returned.
        OPENSSL_cleanse(token.data(), token.size());
        return std::nullopt;
    }
    return token;
}
