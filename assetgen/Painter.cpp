/*
 * Wraps a cairo image surface in calls that first build a path and then paint it. roundedRect()
 * and circle() add to the context's current path; fill(), fillVertical() and stroke() use it up
 * unless asked to keep it. word() makes a path of its own from the glyphs that Font shapes and
 * paints it the same way. The Font is held by reference and must outlive the Painter.
 */
#include "Painter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace assetgen {

// 0xff8000 becomes red 1, green 128 / 255 or about 0.502, and blue 0.
Colour Colour::hex(std::uint32_t rgb, double alpha) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
}

// Each channel covers `amount` of its distance to 1: 0.2 lightened by 0.5 gives 0.6. Alpha stays.
Colour Colour::lighter(double amount) const {
    return {r + (1 - r) * amount, g + (1 - g) * amount, b + (1 - b) * amount, a};
}

Colour Colour::darker(double amount) const {
    return {r * (1 - amount), g * (1 - amount), b * (1 - amount), a};
}

// m_surface must stay declared before m_context, since members are initialised in that order and
// the context is created from the surface.
Painter::Painter(int width, int height, const Font& font)
    : m_width(width),
      m_height(height),
      m_font(font),
      m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      m_context(cairo_create(m_surface)) {
    cairo_set_line_join(m_context, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(m_context, CAIRO_LINE_CAP_ROUND);
}

Painter::~Painter() {
    cairo_destroy(m_context);
    cairo_surface_destroy(m_surface);
}

void Painter::roundedRect(double x, double y, double w, double h, double radius) {
    // Corners may not overlap: a 100 by 40 box asked for radius 30 gets 20, which makes its ends
    // half circles.
    radius = std::min({radius, w / 2, h / 2});
    // Without a new sub-path, cairo would draw a line from the previous point to the first arc.
    // The straight sides come from cairo joining one arc to the next.
    cairo_new_sub_path(m_context);
    cairo_arc(m_context, x + w - radius, y + radius, radius, -std::numbers::pi / 2, 0);
    cairo_arc(m_context, x + w - radius, y + h - radius, radius, 0, std::numbers::pi / 2);
    cairo_arc(m_context, x + radius, y + h - radius, radius, std::numbers::pi / 2,
              std::numbers::pi);
    cairo_arc(m_context, x + radius, y + radius, radius, std::numbers::pi,
              3 * std::numbers::pi / 2);
    cairo_close_path(m_context);
}

void Painter::circle(double cx, double cy, double radius) {
    cairo_new_sub_path(m_context);
    cairo_arc(m_context, cx, cy, radius, 0, 2 * std::numbers::pi);
    cairo_close_path(m_context);
}

void Painter::fill(Colour colour, bool keep) {
    cairo_set_source_rgba(m_context, colour.r, colour.g, colour.b, colour.a);
    keep ? cairo_fill_preserve(m_context) : cairo_fill(m_context);
}

void Painter::fillVertical(Colour top, Colour bottom, bool keep) {
    double x1, y1, x2, y2;
    // The gradient spans the height of the path itself, so it must be measured before the fill
    // clears the path.
    cairo_path_extents(m_context, &x1, &y1, &x2, &y2);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, y1, 0, y2);
    cairo_pattern_add_color_stop_rgba(gradient, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(gradient, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(m_context, gradient);
    keep ? cairo_fill_preserve(m_context) : cairo_fill(m_context);
    cairo_pattern_destroy(gradient);
}

void Painter::stroke(Colour colour, double width, bool keep) {
    cairo_set_source_rgba(m_context, colour.r, colour.g, colour.b, colour.a);
    cairo_set_line_width(m_context, width);
    keep ? cairo_stroke_preserve(m_context) : cairo_stroke(m_context);
}

void Painter::word(const std::string& text, double cx, double cy, double size, Colour fillColour,
                   double maxWidth, Colour outline, double outlineWidth) {
    Font::Line line = m_font.shape(text, size);
    // A maxWidth of 0 means no limit. A word 300 wide at size 30 with a limit of 200 is shaped
    // again at size 20.
    if (maxWidth > 0 && line.width > maxWidth) {
        size *= maxWidth / line.width;
        line = m_font.shape(text, size);
    }
    // centre the ink, not the em box
    const double left = cx - line.width / 2;
    // With ascent 14 and descent 4 the baseline lies 5 below cy, and the ink runs from cy - 9 to
    // cy + 9.
    const double baseline = cy + (line.ascent - line.descent) / 2;
    for (cairo_glyph_t& glyph : line.glyphs) {
        glyph.x += left;
        glyph.y += baseline;
    }
    cairo_save(m_context);
    cairo_set_font_face(m_context, m_font.cairoFace());
    cairo_set_font_size(m_context, size);
    // Drops any path left by the caller, which would otherwise be painted with the word.
    cairo_new_path(m_context);
    cairo_glyph_path(m_context, line.glyphs.data(), static_cast<int>(line.glyphs.size()));
    if (outlineWidth > 0) {
        // A stroke straddles the glyph's edge, so it is drawn at double width; the fill then
        // covers the inner half. The path is kept for that fill.
        stroke(outline, outlineWidth * 2, true);
    }
    fill(fillColour);
    cairo_restore(m_context);
}

double Painter::wordWidth(const std::string& text, double size) const {
    return m_font.shape(text, size).width;
}

bool Painter::writePng(const std::string& path) const {
    // Finishes pending drawing before the pixels are read.
    cairo_surface_flush(m_surface);
    return cairo_surface_write_to_png(m_surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace assetgen
