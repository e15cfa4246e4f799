// Any thread.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Files of the app: the read-only assets (found through the search paths, below
// the resource root) and the writable directory, a per-user data folder.
class FileUtils {
public:
    // An asset's bytes by the name the app gives it ("Login.plist", "shader/UserHead.frag"),
    // or nothing when there is no such asset. Called on whichever thread looks a file up.
    using AssetSource = std::function<std::optional<std::string>(const std::string& name)>;

    static FileUtils* getInstance();

    // Where the assets come from when the app runs inside a phone's app (its package's
    // assets): with a source, a relative name is the source's alone; neither the resource
    // root nor a relative search path is read from the disk. Absolute search paths (the
    // writable folder) stay on the disk. An asset read once is kept as a file in
    // `cacheFolder` (emptied here), since decoders, fonts and players open files by path.
    // A null source goes back to the disk.
    void setAssetSource(AssetSource source, const std::string& cacheFolder);
    bool hasAssetSource() const;
    // Whether a full path is a file the asset source gave (kept in its cache folder).
    bool isAssetSourceFile(const std::string& fullPath) const;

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
    // The cached file of the source's asset `name`, asking the source the first time; "".
    std::string assetFromSource(const std::string& name) const;

    mutable std::mutex m_mutex;
    std::string m_writablePath;
    std::string m_resourceRoot;
    std::vector<std::string> m_searchPaths;
    AssetSource m_assetSource;
    std::string m_assetCacheFolder;
    // name -> cached file, "" for a name the source has no asset of
    mutable std::map<std::string, std::string> m_assetFiles;
};

}  // namespace engine
