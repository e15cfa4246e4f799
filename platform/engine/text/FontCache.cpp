/*
 * Shares open font faces, keyed by resolved path and pixel size, so names that lead to one file
 * share a face. Failures are logged but not stored, so a later call tries the file again.
 */
#include "engine/text/FontCache.h"

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/text/FontFace.h"

namespace engine {

FontCache* FontCache::getInstance() {
    static FontCache* cache = new FontCache();
    return cache;
}

std::shared_ptr<FontFace> FontCache::face(const std::string& fontFile, float pixelSize) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(fontFile);
    if (path.empty()) {
        log(LogPriority::Error, "engine", "Label: no font file " + fontFile);
        return nullptr;
    }
    // The size is matched as an exact float: 24 and 24.5 are two faces of the same file.
    const auto key = std::make_pair(path, pixelSize);
    auto found = m_faces.find(key);
    if (found != m_faces.end()) {
        return found->second;
    }
    std::shared_ptr<FontFace> opened = FontFace::open(path, pixelSize);
    if (opened == nullptr) {
        log(LogPriority::Error, "engine", "Label: not a font file " + fontFile);
        return nullptr;
    }
    m_faces.emplace(key, opened);
    return opened;
}

std::string FontCache::systemFontPath(const std::string& fontName) const {
    if (!fontName.empty()) {
        const std::string path = FileUtils::getInstance()->fullPathForFilename(fontName);
        if (!path.empty()) {
            return path;
        }
    }
    // The path goes back unchecked; a missing file only shows when a face is opened from it.
    return m_systemFontFile;
}

}  // namespace engine
