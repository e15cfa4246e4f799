// Any thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace engine {

// Files of the app: the read-only assets (found through the search paths, below
// the resource root) and the writable directory, a per-user data folder.
class FileUtils {
public:
    static FileUtils* getInstance();

    // Ends with "/". Created on first use when missing.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& path);

    // The folder that relative search paths and asset names are resolved against.
    std::string getResourceRoot() const;
    void setResourceRoot(const std::string& path);

    void addSearchPath(const std::string& path, bool front = false);
    void setSearchPaths(const std::vector<std::string>& paths);
    std::vector<std::string> getSearchPaths() const;

    // The full path of an existing file, or "" when no search path holds it.
    std::string fullPathForFilename(const std::string& filename) const;
    bool isFileExist(const std::string& filename) const;
    bool createDirectory(const std::string& path) const;
    bool removeFile(const std::string& path) const;

    std::string getStringFromFile(const std::string& filename) const;

private:
    FileUtils();
    std::string resolveSearchPath(const std::string& path) const;

    mutable std::mutex m_mutex;
    std::string m_writablePath;
    std::string m_resourceRoot;
    std::vector<std::string> m_searchPaths;
};

}  // namespace engine
