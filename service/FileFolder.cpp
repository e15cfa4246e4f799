/*
 * Reads files below one root folder by relative path and computes MD5 digests as text. read()
 * joins the root and the path as plain strings, so it depends on the constructor for the
 * separating slash and on isSafePath() to refuse names that would climb out of the folder.
 */
#include "service/FileFolder.h"

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace service {

FileFolder::FileFolder(std::string root) : m_root(std::move(root)) {
    // An empty root stays empty, so that read() can refuse it; a slash added here would make it
    // the file system's root.
    if (!m_root.empty() && m_root.back() != '/') {
        m_root += '/';
    }
}

bool FileFolder::isSafePath(const std::string& relativePath) {
    if (relativePath.empty() || relativePath.size() > 512) {
        return false;
    }
    std::size_t start = 0;
    // With "<=", a trailing slash still yields one last empty piece, so "audio/" is refused.
    while (start <= relativePath.size()) {
        std::size_t end = relativePath.find('/', start);
        if (end == std::string::npos) {
            end = relativePath.size();
        }
        std::string piece = relativePath.substr(start, end - start);
        if (piece.empty() || piece[0] == '.') {  // also ".", ".." and hidden files
            return false;
        }
        for (char c : piece) {
            bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
            if (!plain) {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

std::optional<std::string> FileFolder::read(const std::string& relativePath) const {
    if (m_root.empty() || !isSafePath(relativePath)) {
        return std::nullopt;
    }
    std::string path = m_root + relativePath;
    std::error_code error;
    // Folders are refused here, and the error_code overload reports trouble without throwing.
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty file sets the fail state of `bytes`, not of `in`, and so still gives an empty
    // string.
    if (in.bad()) {
        return std::nullopt;
    }
    return std::move(bytes).str();
}

std::string md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    static const char* const kHex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0x3a becomes "3a".
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0f];
    }
    return text;
}

}  // namespace service
