/*
 * Turns file names into full paths, looking either on the disk or in an asset source whose answers
 * are kept as files in a cache folder, and offers small file operations on top. One mutex guards
 * the folders, the search paths, the source and the map of cached assets. Lookups copy what they
 * need under it, then unlock before they test files or call the source. The mutex is not
 * recursive, so a helper that locks it must be called with it free, and one that doesn't lock
 * relies on its caller.
 */
#include "engine/core/FileUtils.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Stored folders end with a slash so that names can be appended directly. An empty path stays
// empty, since adding a slash would turn it into the root of the disk.
std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

// A variable that is set but empty counts as missing, so the choice falls from the data folder to
// the home folder and last to the temporary one.
std::string defaultWritablePath() {
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr && *dataHome) {
        return withTrailingSlash(std::string(dataHome) + "/wumble");
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home) {
        return withTrailingSlash(std::string(home) + "/.local/share/wumble");
    }
    return withTrailingSlash(fs::temp_directory_path().string() + "/wumble");
}

bool isRegularFile(const std::string& path) {
    std::error_code error;
    // With an error code passed, a path that cannot be queried gives false instead of an
    // exception.
    return fs::is_regular_file(path, error);
}

// A name the asset source may be asked for: relative, with no "." or ".." step and no
// empty one, so that a cached file always lands inside the cache folder.
bool isAssetName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') {
        return false;
    }
    size_t at = 0;
    // Each turn checks one step between slashes: "a/../b" passes "a" and is refused at "..", and
    // "a//b" is refused at its empty step. After the last step `at` is one past the size, which
    // ends the loop.
    while (at <= name.size()) {
        size_t end = name.find('/', at);
        if (end == std::string::npos) {
            end = name.size();
        }
        const std::string step = name.substr(at, end - at);
        // A zero character is refused too, because system calls would end the path there and reach
        // another file than the one named.
        if (step.empty() || step == "." || step == ".." || step.find('\0') != std::string::npos) {
            return false;
        }
        at = end + 1;
    }
    return true;
}

// Builds the name the source is asked for: "res" and "a.png" give "res/a.png". The resource root
// is left out because it is a folder on the disk.
std::string joinAssetName(const std::string& searchPath, const std::string& filename) {
    if (searchPath.empty()) {
        return filename;
    }
    return withTrailingSlash(searchPath) + filename;
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    static FileUtils instance;
    return &instance;
}

FileUtils::FileUtils() : m_writablePath(defaultWritablePath()) {
    std::error_code error;
    // If the current folder cannot be read the root stays empty, and relative paths then go to the
    // system as they are.
    m_resourceRoot = withTrailingSlash(fs::current_path(error).string());
}

std::string FileUtils::getWritablePath() const {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        path = m_writablePath;
    }
    // Done after unlocking, so disk work holds up no other caller. The result is ignored: the path
    // is returned even when the folder could not be made.
    createDirectory(path);
    return path;
}

void FileUtils::setWritablePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writablePath = withTrailingSlash(path);
}

std::string FileUtils::getResourceRoot() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_resourceRoot;
}

void FileUtils::setResourceRoot(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_resourceRoot = withTrailingSlash(path);
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (front) {
        m_searchPaths.insert(m_searchPaths.begin(), path);
    } else {
        m_searchPaths.push_back(path);
    }
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_searchPaths = paths;
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_searchPaths;
}

// The caller holds m_mutex, which guards m_resourceRoot; locking here would deadlock
// fullPathForFilename. With root "/app/", "res" becomes "/app/res/", "/w" becomes "/w/" and an
// empty path becomes the root itself.
std::string FileUtils::resolveSearchPath(const std::string& path) const {
    if (!path.empty() && path.front() == '/') {
        return withTrailingSlash(path);
    }
    return withTrailingSlash(m_resourceRoot + path);
}

void FileUtils::setAssetSource(AssetSource source, const std::string& cacheFolder) {
    std::error_code error;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The remembered paths point into the folder about to be deleted, so they go with it.
    m_assetFiles.clear();
    if (!m_assetCacheFolder.empty()) {
        fs::remove_all(m_assetCacheFolder, error);
    }
    m_assetSource = std::move(source);
    // Without a source the folder is empty, which also makes isAssetSourceFile answer false for
    // every path.
    m_assetCacheFolder = m_assetSource ? withTrailingSlash(cacheFolder) : std::string();
    if (!m_assetCacheFolder.empty()) {
        // what an earlier run cached may be of another version of the assets
        fs::remove_all(m_assetCacheFolder, error);
    }
}

bool FileUtils::hasAssetSource() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<bool>(m_assetSource);
}

bool FileUtils::isAssetSourceFile(const std::string& fullPath) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Compares text only and does not look at the disk. The folder's closing slash keeps
    // "/cache2/x" from matching "/cache/", and the check for an empty folder is needed because an
    // empty prefix matches everything.
    return !m_assetCacheFolder.empty() &&
           fullPath.compare(0, m_assetCacheFolder.size(), m_assetCacheFolder) == 0;
}

std::string FileUtils::assetFromSource(const std::string& name) const {
    if (!isAssetName(name)) {
        return "";
    }
    AssetSource source;
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto known = m_assetFiles.find(name);
        if (known != m_assetFiles.end()) {
            // This may be an empty string: names the source had nothing for are remembered, so it
            // is not asked again.
            return known->second;
        }
        // Copies let the call below go on with this source even if another thread replaces it
        // meanwhile.
        source = m_assetSource;
        folder = m_assetCacheFolder;
    }
    if (!source) {
        return "";
    }
    // the source is asked with no lock held: it may call out to the app and take its time
    const std::optional<std::string> bytes = source(name);
    std::string path;
    if (bytes) {
        path = folder + name;
        std::error_code error;
        fs::create_directories(fs::path(path).parent_path(), error);
        // written whole under a name of its own, then put in place: a reader on another
        // thread never opens half a file
        const std::string partial =
            path + ".part" +
            std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()));
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
            if (!out) {
                path.clear();
            }
        }
        // The comma runs the rename first and then tests its error code. Renaming replaces an
        // existing file, so two threads fetching the same asset can both finish. On failure the
        // partial file is removed and the result is empty.
        if (path.empty() || (fs::rename(partial, path, error), error)) {
            fs::remove(partial, error);
            path.clear();
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // The lock was free while the source worked, so the settings may have changed. A path into a
    // folder no longer in use must not enter the map.
    if (m_assetSource && m_assetCacheFolder == folder) {
        m_assetFiles.emplace(name, path);
    }
    return path;
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) {
        return "";
    }
    // An absolute name is only checked on the disk, never joined to a search path or given to the
    // source.
    if (filename.front() == '/') {
        return isRegularFile(filename) ? filename : "";
    }
    // each candidate: a file on the disk, or (second) an asset name for the source
    std::vector<std::pair<std::string, bool>> candidates;
    {
        // The list is built under the lock and tried after it, since assetFromSource takes the
        // same mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool fromSource = static_cast<bool>(m_assetSource);
        for (const auto& searchPath : m_searchPaths) {
            // With a source and search paths "/w/" and "res", "a.png" is tried as the disk file
            // "/w/a.png", then as the assets "res/a.png" and "a.png". Without one, and with root
            // "/app/", the order is "/w/a.png", "/app/res/a.png", "/app/a.png".
            if (fromSource && (searchPath.empty() || searchPath.front() != '/')) {
                candidates.emplace_back(joinAssetName(searchPath, filename), true);
            } else {
                candidates.emplace_back(resolveSearchPath(searchPath) + filename, false);
            }
        }
        if (fromSource) {
            candidates.emplace_back(filename, true);
        } else {
            candidates.emplace_back(m_resourceRoot + filename, false);
        }
    }
    for (const auto& [candidate, asset] : candidates) {
        if (asset) {
            std::string path = assetFromSource(candidate);
            if (!path.empty()) {
                return path;
            }
        } else if (isRegularFile(candidate)) {
            return candidate;
        }
    }
    return "";
}

bool FileUtils::isFileExist(const std::string& filename) const {
    return !fullPathForFilename(filename).empty();
}

bool FileUtils::createDirectory(const std::string& path) const {
    if (path.empty()) {
        return false;
    }
    std::error_code error;
    // create_directories answers false when it had nothing to make, so an existing folder is
    // recognised first.
    if (fs::is_directory(path, error)) {
        return true;
    }
    return fs::create_directories(path, error) && !error;
}

bool FileUtils::removeFile(const std::string& path) const {
    std::error_code error;
    // True only if something was removed; a missing file gives false. An empty folder is removed
    // as well.
    return fs::remove(path, error) && !error;
}

// The name goes through the same lookup as any asset, so this may call the source. A missing file
// and an empty one both give an empty string; binary mode keeps the bytes unchanged.
std::string FileUtils::getStringFromFile(const std::string& filename) const {
    std::string path = fullPathForFilename(filename);
    if (path.empty()) {
        return "";
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

}  // namespace engine
