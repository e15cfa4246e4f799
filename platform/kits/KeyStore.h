// Any thread.
#pragma once

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kits {

// The device's key store: secret keys made at random on first use and kept in a folder
// of their own that only this user may read, apart from the app's data folder.
class KeyStore {
public:
    static constexpr size_t kKeySize = 32;
    using Key = std::array<unsigned char, kKeySize>;

    static KeyStore* getInstance();

    // $XDG_CONFIG_HOME/wumble-keystore, else ~/.config/wumble-keystore.
    std::string getDirectory() const;
    // Keys already read stay behind: the next use reads the new folder.
    void setDirectory(const std::string& path);

    // The key kept under alias (letters, digits, '.', '_', '-'), made on first use.
    // Nothing when the key store cannot be read or written.
    std::optional<Key> getOrCreateKey(const std::string& alias);

private:
    KeyStore();

    struct State {
        std::string directory;
        std::map<std::string, Key> keys;
    };
    mutable std::mutex m_mutex;
    State m_state;
};

}  // namespace kits
