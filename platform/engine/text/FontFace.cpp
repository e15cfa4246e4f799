/*
 * Opens a font with FreeType at one pixel size, works out its ascender and descender in pixels,
 * and shapes text through a HarfBuzz font built on the same FreeType face. Glyph positions and
 * sizes cross the library border in 1/64 pixel units, hence the factors of 64. open() creates the
 * HarfBuzz font before it returns a face, and shape() relies on that.
 */
#include "engine/text/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <cmath>

namespace engine {

namespace {

FT_Library library() {
    // one for the process, main thread only like every face made from it
    static FT_Library instance = [] {
        FT_Library created = nullptr;
        if (FT_Init_FreeType(&created) != 0) {
            return static_cast<FT_Library>(nullptr);
        }
        return created;
    }();
    return instance;
}

}  // namespace

std::shared_ptr<FontFace> FontFace::open(const std::string& fullPath, float pixelSize) {
    FT_Library ft = library();
    // Written as !(pixelSize > 0) so that NaN is refused along with zero and negative sizes.
    if (ft == nullptr || fullPath.empty() || !(pixelSize > 0) || pixelSize > 1000) {
        return nullptr;
    }
    // From here on the shared pointer owns the object, so an early return runs the destructor,
    // which frees whatever has been set by then.
    std::shared_ptr<FontFace> face(new FontFace(fullPath, pixelSize));
    if (FT_New_Face(ft, fullPath.c_str(), 0, &face->m_face) != 0) {
        face->m_face = nullptr;
        return nullptr;
    }
    // At 72 dpi a point is one pixel, so 24.5 pixels goes in as 1568. The width of 0 means the
    // same as the height.
    if (FT_Set_Char_Size(face->m_face, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64)), 72,
                         72) != 0) {
        return nullptr;
    }
    face->m_font = hb_ft_font_create_referenced(face->m_face);
    if (FT_IS_SCALABLE(face->m_face)) {
        // the design metrics, scaled exactly: hinted size metrics round to whole pixels
        const float scale = pixelSize / static_cast<float>(face->m_face->units_per_EM);
        // With 2048 units per em, a size of 32 and a design ascender of 1900 give 29.6875.
        // FreeType counts the descender as negative below the baseline, hence the sign change.
        face->m_ascender = static_cast<float>(face->m_face->ascender) * scale;
        face->m_descender = -static_cast<float>(face->m_face->descender) * scale;
    } else {
        face->m_ascender = static_cast<float>(face->m_face->size->metrics.ascender) / 64.0f;
        face->m_descender = -static_cast<float>(face->m_face->size->metrics.descender) / 64.0f;
    }
    return face;
}

FontFace::~FontFace() {
    if (m_font != nullptr) {
        // The HarfBuzz font has its own reference to the FreeType face, so both releases are
        // needed before the face is freed.
        hb_font_destroy(m_font);
    }
    if (m_face != nullptr) {
        FT_Done_Face(m_face);
    }
}

std::vector<ShapedGlyph> FontFace::shape(const std::string& text) const {
    std::vector<ShapedGlyph> glyphs;
    if (text.empty()) {
        return glyphs;
    }
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0,
                       static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(m_font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    glyphs.reserve(count);
    float penX = 0;
    float penY = 0;
    for (unsigned i = 0; i < count; ++i) {
        ShapedGlyph glyph;
        glyph.index = infos[i].codepoint;
        glyph.cluster = infos[i].cluster;
        // Offsets move only this glyph; the pen moves by advances alone, so a mark shifted by its
        // offset leaves the next glyph in place.
        glyph.x = penX + static_cast<float>(positions[i].x_offset) / 64.0f;
        glyph.y = penY + static_cast<float>(positions[i].y_offset) / 64.0f;
        glyph.advance = static_cast<float>(positions[i].x_advance) / 64.0f;
        penX += glyph.advance;
        penY += static_cast<float>(positions[i].y_advance) / 64.0f;
        glyphs.push_back(glyph);
    }
    hb_buffer_destroy(buffer);
    return glyphs;
}

}  // namespace engine
