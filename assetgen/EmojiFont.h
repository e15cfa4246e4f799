// One thread at a time.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>

namespace assetgen {

// A colour emoji font (bitmap strikes, as Debian's Noto Color Emoji), drawn through
// FreeType and cairo at any size.
class EmojiFont {
public:
    // Null, with `error` set, when the file cannot be read as a font.
    static std::unique_ptr<EmojiFont> open(const std::string& path, std::string* error);
    ~EmojiFont();

    EmojiFont(const EmojiFont&) = delete;
    EmojiFont& operator=(const EmojiFont&) = delete;

    // Draws the emoji (one character, UTF-8) to fill a square of `size` centred on
    // (cx, cy). False when the font has no picture for it.
    bool draw(cairo_t* context, const std::string& emoji, double cx, double cy, double size) const;

private:
    EmojiFont() = default;
    struct Handles;
    std::unique_ptr<Handles> m_handles;
};

}  // namespace assetgen
