// One thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Painter.h"

namespace assetgen {

// Pictures packed into one texture, with the property list that names each frame's
// rectangle in it (the text layout, format 2: frame, offset, rotated, sourceColorRect,
// sourceSize).
class SpriteSheet {
public:
    explicit SpriteSheet(const Font& font) : m_font(font) {}

    // A new picture of the sheet, to draw on; frame names are unique.
    Painter& add(const std::string& frameName, int width, int height);

    // Writes `plist` and, beside it, `textureName` (a file name, no folder). False when a
    // file cannot be written.
    bool write(const std::string& plist, const std::string& textureName) const;

private:
    static std::string plistText(const std::vector<std::string>& names,
                                 const std::vector<std::pair<int, int>>& origins,
                                 const std::vector<std::pair<int, int>>& sizes,
                                 const std::string& textureName, int width, int height);

    struct Frame {
        std::string name;
        std::unique_ptr<Painter> picture;
    };

    const Font& m_font;
    std::vector<Frame> m_frames;
};

}  // namespace assetgen
