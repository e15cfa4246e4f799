// Any thread.
#pragma once

#include <openssl/evp.h>

#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

// The oracle for our own digest: OpenSSL's MD5 of `data`, in 32 lower-case hex digits.
inline std::string opensslMd5(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
    static const char* const hex = "0123456789abcdef";
    std::string text;
    for (unsigned int k = 0; k < length; ++k) {
        text.push_back(hex[digest[k] >> 4]);
        text.push_back(hex[digest[k] & 15]);
    }
    return text;
}

// OpenSSL's MD5 of the file's bytes, as the service computes it.
inline std::string opensslFileMd5(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return opensslMd5(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

}  // namespace testsupport
