// One thread at a time.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

namespace assetgen {

// A font file opened for drawing words: FreeType reads the glyphs, HarfBuzz places them
// (CJK and Latin alike), cairo draws them.
class Font {
public:
    // Null, with `error` set, when the file cannot be read as a font.
    static std::unique_ptr<Font> open(const std::string& path, std::string* error);
    ~Font();

    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    struct Line {
        std::vector<cairo_glyph_t> glyphs;  // origin at the left end of the baseline
        double width = 0;
        double ascent = 0;   // of the ink above the baseline
        double descent = 0;  // of the ink below it, positive
    };
    // The glyphs of a UTF-8 text at `size` pixels.
    Line shape(const std::string& text, double size) const;

    cairo_font_face_t* cairoFace() const { return m_cairoFace; }

private:
    Font() = default;

    struct Handles;
    std::unique_ptr<Handles> m_handles;
    cairo_font_face_t* m_cairoFace = nullptr;
};

}  // namespace assetgen
