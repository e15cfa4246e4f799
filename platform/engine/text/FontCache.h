// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace engine {

class FontFace;

// Open font faces by file and pixel size, and where the system font lives.
class FontCache {
public:
    static constexpr const char* kDefaultSystemFontFile =
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

    static FontCache* getInstance();

    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // A font file found through the search paths; null when there is none or it is no font.
    std::shared_ptr<FontFace> face(const std::string& fontFile, float pixelSize);

    // The font a system-font label uses: a font file of that name when the search paths
    // hold one, else the system font file (any name, "" included, means the default).
    std::string systemFontPath(const std::string& fontName) const;
    void setSystemFontFile(const std::string& fullPath) { m_systemFontFile = fullPath; }
    const std::string& getSystemFontFile() const { return m_systemFontFile; }

    void clear() { m_faces.clear(); }

private:
    FontCache() = default;

    std::string m_systemFontFile = kDefaultSystemFontFile;
    std::map<std::pair<std::string, float>, std::shared_ptr<FontFace>> m_faces;
};

}  // namespace engine
