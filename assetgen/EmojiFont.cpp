/*
 * Draws a single colour emoji at a requested size by scaling one glyph of a FreeType face through
 * cairo. open() loads the face, settles the size it is measured at and hands the FreeType objects
 * to the cairo face. draw() decodes the first character, finds its glyph, measures the ink at that
 * stored size and scales the context to fit it to the square.
 */
#include "EmojiFont.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>

namespace assetgen {

namespace {

// The first character of a UTF-8 text; 0 when it is not well formed.
std::uint32_t firstCharacter(const std::string& text) {
    if (text.empty()) {
        return 0;
    }
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xe  ? 3
                         : (lead >> 3) == 0x1e ? 4
                                               : 0;
    // A continuation byte in first place gives length 0, and a text cut short fails the size test,
    // which also keeps the loop below within the text.
    if (length == 0 || text.size() < length) {
        return 0;
    }
    // The shift leaves just the payload bits of the lead byte: 5, 4 or 3 for lengths 2, 3 and 4.
    // For the bytes C3 A9, 0xc3 & 0x1f is 3, and 3 << 6 | 0x29 gives 0xe9.
    std::uint32_t code = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) {
            return 0;
        }
        code = code << 6 | (byte(i) & 0x3f);
    }
    return code;
}

}  // namespace

// FreeType's library and face, let go of when cairo lets go of the face: cairo keeps its
// faces in caches past the last reference we hold.
struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    // The face goes before the library it belongs to. The null tests cover an open() that failed
    // halfway.
    ~FreeTypeFace() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
};

struct EmojiFont::Handles {
    FT_Face face = nullptr;  // owned by `cairoFace`
    cairo_font_face_t* cairoFace = nullptr;
    // Pixels per em at which draw() measures the glyph before scaling it.
    double strikeSize = 0;

    // the app's own Font empties cairo's caches when it goes, after this
    ~Handles() {
        if (cairoFace != nullptr) {
            cairo_font_face_destroy(cairoFace);
        }
    }
};

std::unique_ptr<EmojiFont> EmojiFont::open(const std::string& path, std::string* error) {
    auto freeType = std::make_unique<FreeTypeFace>();
    if (FT_Init_FreeType(&freeType->library) != 0 ||
        FT_New_Face(freeType->library, path.c_str(), 0, &freeType->face) != 0) {
        *error = "cannot read the emoji font " + path;
        return nullptr;
    }
    // The constructor is private, out of reach of make_unique.
    std::unique_ptr<EmojiFont> font(new EmojiFont());
    font->m_handles = std::make_unique<Handles>();
    Handles& h = *font->m_handles;
    h.face = freeType->face;
    // a bitmap font draws only at its strikes' sizes: take the largest and scale it
    if (h.face->num_fixed_sizes > 0) {
        int best = 0;
        for (int i = 1; i < h.face->num_fixed_sizes; ++i) {
            if (h.face->available_sizes[i].y_ppem > h.face->available_sizes[best].y_ppem) {
                best = i;
            }
        }
        FT_Select_Size(h.face, best);
        // y_ppem counts 64ths of a pixel, so 6976 means 109 pixels.
        h.strikeSize = h.face->available_sizes[best].y_ppem / 64.0;
    } else {
        h.strikeSize = 128;
        FT_Set_Pixel_Sizes(h.face, 0, 128);
    }
    h.cairoFace = cairo_ft_font_face_create_for_ft_face(h.face, FT_LOAD_COLOR);
    static const cairo_user_data_key_t key{};
    // From here cairo owns the FreeType objects and deletes them with its face. The key is static
    // because its address identifies the entry.
    cairo_font_face_set_user_data(h.cairoFace, &key, freeType.release(),
                                  [](void* owned) { delete static_cast<FreeTypeFace*>(owned); });
    return font;
}

// Defined here because Handles is an incomplete type in the header.
EmojiFont::~EmojiFont() = default;

bool EmojiFont::draw(cairo_t* context, const std::string& emoji, double cx, double cy,
                     double size) const {
    const Handles& h = *m_handles;
    std::uint32_t code = firstCharacter(emoji);
    // Glyph 0 stands for a missing character, so both a malformed text and an unknown emoji end
    // here, before the context is touched.
    unsigned index = code == 0 ? 0 : FT_Get_Char_Index(h.face, code);
    if (index == 0) {
        return false;
    }
    cairo_save(context);
    cairo_set_font_face(context, h.cairoFace);
    cairo_set_font_size(context, h.strikeSize);
    cairo_glyph_t glyph{index, 0, 0};
    cairo_text_extents_t extents;
    cairo_glyph_extents(context, &glyph, 1, &extents);
    double side = std::max(extents.width, extents.height);
    // A glyph without ink would make the scale divide by zero.
    if (side <= 0) {
        cairo_restore(context);
        return false;
    }
    // The longer side decides, so proportions hold: ink of 136 by 128 drawn at size 68 gets scale
    // 0.5 and covers 68 by 64.
    double scale = size / side;
    cairo_translate(context, cx, cy);
    cairo_scale(context, scale, scale);
    // The last transform set is the first applied to the glyph: its ink centre moves to the
    // origin, is scaled there, then moves to (cx, cy).
    cairo_translate(context, -(extents.x_bearing + extents.width / 2),
                    -(extents.y_bearing + extents.height / 2));
    cairo_show_glyphs(context, &glyph, 1);
    cairo_restore(context);
    return true;
}

}  // namespace assetgen
