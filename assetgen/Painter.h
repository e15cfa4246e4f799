// One thread at a time.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

#include "Font.h"

namespace assetgen {

struct Colour {
    double r = 0, g = 0, b = 0, a = 1;

    // 0xRRGGBB
    static Colour hex(std::uint32_t rgb, double alpha = 1);
    Colour lighter(double amount) const;  // towards white, 0 to 1
    Colour darker(double amount) const;   // towards black, 0 to 1
};

// A picture with a transparent ground, drawn with cairo; y grows downwards.
class Painter {
public:
    Painter(int width, int height, const Font& font);
    ~Painter();

    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    cairo_t* context() const { return m_context; }
    cairo_surface_t* surface() const { return m_surface; }

    // paths
    void roundedRect(double x, double y, double w, double h, double radius);
    void circle(double cx, double cy, double radius);

    // paint the current path; `keep` leaves it for another call
    void fill(Colour colour, bool keep = false);
    void fillVertical(Colour top, Colour bottom, bool keep = false);
    void stroke(Colour colour, double width, bool keep = false);

    // A word centred on (cx, cy), shrunk to `maxWidth` when wider; an outline of
    // `outlineWidth` goes under the fill.
    void word(const std::string& text, double cx, double cy, double size, Colour fill,
              double maxWidth = 0, Colour outline = {}, double outlineWidth = 0);

    double wordWidth(const std::string& text, double size) const;

    // False when the file cannot be written.
    bool writePng(const std::string& path) const;

private:
    int m_width;
    int m_height;
    const Font& m_font;
    cairo_surface_t* m_surface;
    cairo_t* m_context;
};

}  // namespace assetgen
