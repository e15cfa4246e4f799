// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FT_FaceRec_;
struct hb_font_t;

namespace engine {

// One glyph of shaped text, in pixels; y up.
struct ShapedGlyph {
    uint32_t index = 0;
    // the byte of the text where the glyph's character starts
    uint32_t cluster = 0;
    float x = 0;
    float y = 0;
    float advance = 0;
};

// A font file (the first face of a collection) at one pixel size, with FreeType for
// its metrics and HarfBuzz for shaping.
class FontFace {
public:
    // Null when the file is missing or is no font FreeType reads.
    static std::shared_ptr<FontFace> open(const std::string& fullPath, float pixelSize);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& getPath() const { return m_path; }
    float getPixelSize() const { return m_pixelSize; }
    // above and below the baseline (descender positive), and baseline to baseline
    float getAscender() const { return m_ascender; }
    float getDescender() const { return m_descender; }
    float getLineHeight() const { return m_ascender + m_descender; }

    // One line of UTF-8 text (no line breaks), left to right from x = 0.
    std::vector<ShapedGlyph> shape(const std::string& text) const;

    FT_FaceRec_* getFreeTypeFace() const { return m_face; }

private:
    FontFace(std::string path, float pixelSize) : m_path(std::move(path)), m_pixelSize(pixelSize) {}

    std::string m_path;
    float m_pixelSize;
    FT_FaceRec_* m_face = nullptr;
    hb_font_t* m_font = nullptr;
    float m_ascender = 0;
    float m_descender = 0;
};

}  // namespace engine
