/*
 * Makes and keeps 32-byte random keys, one file per alias, with a copy in memory. getOrCreateKey
 * checks the alias, looks in the map, then reads the file, and creates a key only if that file is
 * missing or damaged. Creation writes a temporary file and links or renames it into place, so
 * several processes can share the folder. One mutex guards the folder path and the map and is held
 * through the file work, so two threads cannot both create a key.
 */
#include "kits/KeyStore.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"

namespace kits {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogTag = "KeyStore";

// An empty variable counts as unset. Without either one, the user id in the name keeps users of a
// shared temporary folder apart.
std::string defaultDirectory() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config) {
        return std::string(config) + "/wumble-keystore";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home) {
        return std::string(home) + "/.config/wumble-keystore";
    }
    return fs::temp_directory_path().string() + "/wumble-keystore-" + std::to_string(getuid());
}

// The alias becomes part of a file name, so a slash must not get through. The ranges are plain
// ASCII and do not depend on the locale.
bool isValidAlias(const std::string& alias) {
    if (alias.empty() || alias == "." || alias == "..") {
        return false;
    }
    for (char c : alias) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

bool makePrivateDirectory(const std::string& directory) {
    std::error_code error;
    fs::create_directories(directory, error);
    if (!fs::is_directory(directory, error)) {
        return false;
    }
    // Also tightens a folder that existed before; chmod fails on another user's folder unless the
    // process is privileged.
    return chmod(directory.c_str(), S_IRWXU) == 0;
}

bool writeAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Missing and Damaged lead to a new key. Failed does not, so an open or read error leaves the
// existing file alone.
enum class ReadResult { Read, Missing, Damaged, Failed };

ReadResult readKey(const std::string& path, KeyStore::Key& key) {
    // O_NOFOLLOW makes a symbolic link at the path fail to open, which counts as Failed and not as
    // Missing.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    struct stat info {};
    ReadResult result = ReadResult::Damaged;
    // A file of 31 bytes, or something other than a regular file, stays Damaged and is not read.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_size == static_cast<off_t>(KeyStore::kKeySize)) {
        if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
            fchmod(fd, S_IRUSR | S_IWUSR);
        }
        size_t got = 0;
        while (got < key.size()) {
            ssize_t n = read(fd, key.data() + got, key.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            got += static_cast<size_t>(n);
        }
        result = got == key.size() ? ReadResult::Read : ReadResult::Failed;
    }
    close(fd);
    return result;
}

// Written whole under a temporary name first, so no reader ever sees half a key.
// `replace` is for a damaged file; otherwise a key that another process made first wins.
ReadResult createKey(const std::string& directory, const std::string& path, bool replace,
                     KeyStore::Key& key) {
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
        return ReadResult::Failed;
    }
    std::string temporary = directory + "/.key-XXXXXX";
    int fd = mkstemp(temporary.data());  // mode 0600
    if (fd < 0) {
        return ReadResult::Failed;
    }
    // Flushed to disk before it gets its final name, so that a crash does not leave the name on an
    // unwritten file.
    bool written = fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, key.data(), key.size()) &&
                   fsync(fd) == 0;
    close(fd);
    if (!written) {
        unlink(temporary.c_str());
        return ReadResult::Failed;
    }
    if (replace) {
        bool renamed = rename(temporary.c_str(), path.c_str()) == 0;
        if (!renamed) {
            unlink(temporary.c_str());
        }
        return renamed ? ReadResult::Read : ReadResult::Failed;
    }
    // link refuses an existing name where rename would overwrite it, so of two processes creating
    // the same key one gets EEXIST.
    bool linked = link(temporary.c_str(), path.c_str()) == 0;
    // Saved at once because unlink may change errno.
    int linkError = errno;
    unlink(temporary.c_str());
    if (linked) {
        return ReadResult::Read;
    }
    // The losing candidate is wiped and the key already in place is read instead, so both
    // processes end up with the same one.
    OPENSSL_cleanse(key.data(), key.size());
    return linkError == EEXIST ? readKey(path, key) : ReadResult::Failed;
}

}  // namespace

KeyStore* KeyStore::getInstance() {
    static KeyStore keyStore;
    return &keyStore;
}

KeyStore::KeyStore() {
    m_state.directory = defaultDirectory();
}

std::string KeyStore::getDirectory() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state.directory;
}

void KeyStore::setDirectory(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.directory = path;
    // The bytes are overwritten first, since clear alone would free the memory with the keys still
    // in it.
    for (auto& [alias, key] : m_state.keys) {
        OPENSSL_cleanse(key.data(), key.size());
    }
    m_state.keys.clear();
}

std::optional<KeyStore::Key> KeyStore::getOrCreateKey(const std::string& alias) {
    if (!isValidAlias(alias)) {
        engine::log(engine::LogPriority::Error, kLogTag, "refused a key alias");
        return std::nullopt;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (auto found = m_state.keys.find(alias); found != m_state.keys.end()) {
        return found->second;
    }
    const std::string& directory = m_state.directory;
    if (!makePrivateDirectory(directory)) {
        engine::log(engine::LogPriority::Error, kLogTag, "cannot use the folder " + directory);
        return std::nullopt;
    }
    std::string path = directory + "/" + alias + ".key";
    Key key{};
    ReadResult result = readKey(path, key);
    if (result == ReadResult::Missing) {
        result = createKey(directory, path, false, key);
    } else if (result == ReadResult::Damaged) {
        // what it protected cannot be read back with it anyway
        engine::log(engine::LogPriority::Error, kLogTag,
                    "the key " + alias + " was damaged and is made anew");
        result = createKey(directory, path, true, key);
    }
    if (result != ReadResult::Read) {
        engine::log(engine::LogPriority::Error, kLogTag, "cannot read or make the key " + alias);
        return std::nullopt;
    }
    // Only a key that was read or stored gets cached, so after a failure the next call tries the
    // files again.
    m_state.keys.emplace(alias, key);
    return key;
}

}  // namespace kits
