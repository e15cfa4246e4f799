// Any thread.
#pragma once

#include <optional>
#include <string>

namespace service {

// Where the files are served: a file's URL is the service base URL, this, and its path.
inline constexpr const char* kFilesRoute = "/files/";

// The service's file folder: covers, card audio and head pictures, by relative path.
class FileFolder {
public:
    explicit FileFolder(std::string root);

    const std::string& root() const { return m_root; }

    // A relative path of plain names ("audio/a-1.mp3"): no empty piece, no leading "/", no
    // name starting with "." (so no "." or ".."), only letters, digits and "._-" in names.
    static bool isSafePath(const std::string& relativePath);

    // The file's bytes; nothing for an unsafe path or a file that cannot be read.
    std::optional<std::string> read(const std::string& relativePath) const;

private:
    std::string m_root;
};

// 32 lower-case hexadecimal digits.
std::string md5Hex(const std::string& bytes);

}  // namespace service
