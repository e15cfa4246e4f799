/*
 * Opens a font file and turns UTF-8 text into positioned glyphs with their measurements. open()
 * builds a HarfBuzz font for shaping and a cairo face for drawing from the same FreeType face, so
 * the glyph numbers from shape() fit the face that cairoFace() returns. Shaping happens in font
 * units and is scaled to pixels afterwards, which lets one shaper serve every size.
 */
#include "Font.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

namespace assetgen {

struct Font::Handles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* shaper = nullptr;

    // The shaper holds a reference to the face, and the face belongs to the library, so they are
    // released in that order.
    ~Handles() {
        if (shaper != nullptr) {
            hb_font_destroy(shaper);
        }
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
};

std::unique_ptr<Font> Font::open(const std::string& path, std::string* error) {
    std::unique_ptr<Font> font(new Font());
    font->m_handles = std::make_unique<Handles>();
    Handles& h = *font->m_handles;
    if (FT_Init_FreeType(&h.library) != 0) {
        *error = "cannot start FreeType";
        return nullptr;
    }
    // a collection's first face is the regular one
    if (FT_New_Face(h.library, path.c_str(), 0, &h.face) != 0) {
        *error = "cannot read the font " + path;
        return nullptr;
    }
    hb_face_t* face = hb_ft_face_create_referenced(h.face);
    h.shaper = hb_font_create(face);
    // The shaper keeps its own reference to the HarfBuzz face.
    hb_face_destroy(face);
    const int unitsPerEm = static_cast<int>(h.face->units_per_EM);
    // Positions now come out in font units, which shape() relies on when it divides by
    // units_per_EM.
    hb_font_set_scale(h.shaper, unitsPerEm, unitsPerEm);
    // cairo holds a reference of its own, given back when its caches let the face go
    font->m_cairoFace = cairo_ft_font_face_create_for_ft_face(h.face, 0);
    FT_Reference_Face(h.face);
    static const cairo_user_data_key_t key{};
    cairo_font_face_set_user_data(font->m_cairoFace, &key, h.face,
                                  [](void* ftFace) { FT_Done_Face(static_cast<FT_Face>(ftFace)); });
    return font;
}

// This body runs before m_handles is destroyed, so cairo gives back its face reference while the
// library is still alive. The reset acts on the whole process, so other cairo objects should be
// gone by then. The face is null when open() failed early.
Font::~Font() {
    if (m_cairoFace != nullptr) {
        cairo_font_face_destroy(m_cairoFace);
        // its scaled copies sit in cairo's caches until these are emptied
        cairo_debug_reset_static_data();
    }
}

Font::Line Font::shape(const std::string& text, double size) const {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0,
                       static_cast<int>(text.size()));
    // Script, direction and language must be set before shaping; here they are derived from the
    // text.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(m_handles->shaper, buffer, nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    // At size 20 with 1000 units per em, a unit is 0.02 pixels and an advance of 600 becomes 12.
    const double unit = size / m_handles->face->units_per_EM;

    Line line;
    double x = 0;
    double y = 0;
    for (unsigned i = 0; i < count; ++i) {
        cairo_glyph_t glyph;
        glyph.index = infos[i].codepoint;
        glyph.x = x + positions[i].x_offset * unit;
        // HarfBuzz counts y upwards and cairo downwards, hence the minus.
        glyph.y = y - positions[i].y_offset * unit;
        line.glyphs.push_back(glyph);
        hb_glyph_extents_t extents;
        if (hb_font_get_glyph_extents(m_handles->shaper, infos[i].codepoint, &extents)) {
            line.ascent = std::max(line.ascent, (extents.y_bearing + positions[i].y_offset) * unit);
            // The extents' height is negative, so bearing plus height is the lower edge: 700 and
            // -900 give -200, a descent of 4 pixels at 0.02 per unit.
            line.descent = std::max(
                line.descent, -(extents.y_bearing + extents.height + positions[i].y_offset) * unit);
        }
        x += positions[i].x_advance * unit;
        y -= positions[i].y_advance * unit;
    }
    // This is the sum of the advances, not the width of the ink; an empty text gives 0.
    line.width = x;
    hb_buffer_destroy(buffer);
    return line;
}

}  // namespace assetgen
