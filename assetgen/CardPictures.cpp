/*
 * Paints a card's cover with cairo and returns it as packed RGB bytes. cover() works from back to
 * front: the white rim and the group's ground, then a letter, an emoji, a built-in drawing or the
 * name's first character in the upper part, and last the name on a band below. The drawing helpers
 * scale to the disc or box they are given and undo their own clips, so what the caller set up
 * still holds afterwards. toRgb() runs only once cairo's status is known to be good. A new Painter
 * is made for each call, so covers share nothing but the two fonts.
 */
#include "CardPictures.h"

#include <cmath>
#include <numbers>

#include "Painter.h"

namespace assetgen {

namespace {

constexpr double kPi = std::numbers::pi;

// each group its own ground, so that a card's group shows at a glance
Colour groundOf(const std::string& group) {
    struct Entry {
        const char* group;
        std::uint32_t colour;
    };
    // cover() measures how bright these colours are: 0x2b3a78 and 0x40307a are dark enough to get
    // its stars, the rest are not. Changing a colour can therefore change more than the ground.
    static const Entry kGrounds[] = {
        {"animal", 0xa8e6a1},      {"ABC", 0xffd36e},          {"astronomy", 0x2b3a78},
        {"earth", 0x8fd3ff},       {"worldHistory", 0xf5c49c}, {"historyChronology", 0xf7a1a1},
        {"astrEnglish", 0x40307a}, {"animalEn", 0xc9b6ff},
    };
    for (const Entry& entry : kGrounds) {
        if (group == entry.group) {
            return Colour::hex(entry.colour);
        }
    }
    // A group outside the table, or an empty one, gets this pale yellow, so it is no error. The
    // match is exact: "abc" does not find "ABC".
    return Colour::hex(0xffe9b0);
}

// Sizes and offsets are fractions of r, so the planet looks the same at any radius. With r = 78,
// the first crater lies 23.4 left of the centre and 7.8 above it, with a radius of about 12.5.
void mars(Painter& p, double cx, double cy, double r) {
    cairo_t* c = p.context();
    // The small inner circle sits up and to the left, which puts the bright spot there and lets
    // the colour darken towards the far edge.
    cairo_pattern_t* body =
        cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.35, r * 0.1, cx, cy, r);
    cairo_pattern_add_color_stop_rgb(body, 0, 0.98, 0.62, 0.38);
    cairo_pattern_add_color_stop_rgb(body, 1, 0.70, 0.22, 0.10);
    p.circle(cx, cy, r);
    cairo_set_source(c, body);
    cairo_fill(c);
    // The context holds its own reference to the pattern, so ours is given up as soon as the fill
    // is done.
    cairo_pattern_destroy(body);
    // craters and the dark lands, inside the disc
    cairo_save(c);
    // The fill above used up the path, so the disc is traced again for the clip. The craters would
    // fit without it, but the polar cap would stick out.
    p.circle(cx, cy, r);
    cairo_clip(c);
    struct Spot {
        double x, y, r;
    };
    for (Spot s : {Spot{-0.3, -0.1, 0.16}, Spot{0.25, 0.3, 0.12}, Spot{0.35, -0.35, 0.08},
                   Spot{-0.1, 0.45, 0.09}}) {
        p.circle(cx + s.x * r, cy + s.y * r, s.r * r);
        p.fill(Colour::hex(0x8a2c12, 0.55));
    }
    // The upper edge runs left to right and the lower one back again, which makes a closed wavy
    // band from rim to rim.
    cairo_move_to(c, cx - r, cy + r * 0.05);
    cairo_curve_to(c, cx - r * 0.3, cy - r * 0.2, cx + r * 0.2, cy + r * 0.25, cx + r,
                   cy - r * 0.05);
    cairo_line_to(c, cx + r, cy + r * 0.15);
    cairo_curve_to(c, cx + r * 0.2, cy + r * 0.4, cx - r * 0.3, cy + r * 0.05, cx - r,
                   cy + r * 0.25);
    cairo_close_path(c);
    p.fill(Colour::hex(0x7a2410, 0.45));
    // a white polar cap
    p.circle(cx, cy - r * 0.98, r * 0.28);
    // The cap's centre is at 0.98 r above the middle and its radius is 0.28 r, so it would reach
    // 1.26 r; the clip trims it to the disc's curve.
    p.fill(Colour::hex(0xffffff, 0.9));
    cairo_restore(c);
}

// Everything is painted inside a clip to the disc: flat bands first, then the spot, and the
// shading last so that it tints both.
void jupiter(Painter& p, double cx, double cy, double r) {
    cairo_t* c = p.context();
    cairo_save(c);
    p.circle(cx, cy, r);
    cairo_clip(c);
    static const std::uint32_t kBands[] = {0xe8d2b0, 0xc98d5a, 0xf1e3c8, 0xb5703f, 0xeedbbd,
                                           0xc48a5c, 0xf3e6cf, 0xa86a3e, 0xe4cba5};
    const int count = static_cast<int>(std::size(kBands));
    for (int i = 0; i < count; ++i) {
        double top = cy - r + 2 * r * i / count;
        // Nine bands share the height 2r, about 17.8 px each at r = 80. The extra pixel runs under
        // the next band and hides the seam between them; the last band's extra falls outside the
        // clip.
        cairo_rectangle(c, cx - r, top, 2 * r, 2 * r / count + 1);
        p.fill(Colour::hex(kBands[i]));
    }
    // the great red spot
    cairo_save(c);
    // The circle is traced in a stretched space and becomes an ellipse 1.6 times as wide as it is
    // high. Restoring before the fill does not lose it, since cairo's path is not part of the
    // saved state.
    cairo_translate(c, cx + r * 0.35, cy + r * 0.3);
    cairo_scale(c, 1.6, 1);
    p.circle(0, 0, r * 0.12);
    cairo_restore(c);
    p.fill(Colour::hex(0xc0392b));
    // the light from the left
    cairo_pattern_t* shade =
        cairo_pattern_create_radial(cx - r * 0.4, cy - r * 0.4, r * 0.2, cx, cy, r * 1.05);
    // White fading to black, both see-through, lightens the upper left and darkens the far rim
    // while the bands still show.
    cairo_pattern_add_color_stop_rgba(shade, 0, 1, 1, 1, 0.25);
    cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.35);
    p.circle(cx, cy, r);
    cairo_set_source(c, shade);
    cairo_fill(c);
    cairo_pattern_destroy(shade);
    cairo_restore(c);
}

// Paints sky, hills, wall and towers in that order, each over the last. Positions are fractions of
// the box, with y growing downwards.
void greatWall(Painter& p, double x, double y, double w, double h) {
    cairo_t* c = p.context();
    cairo_save(c);
    cairo_rectangle(c, x, y, w, h);
    cairo_clip(c);
    // Clipping used up the first rectangle, so the sky needs its own.
    cairo_rectangle(c, x, y, w, h);
    p.fillVertical(Colour::hex(0x9fdcff), Colour::hex(0xe6f6ff));
    // far and near hills
    cairo_move_to(c, x, y + h * 0.55);
    cairo_curve_to(c, x + w * 0.25, y + h * 0.25, x + w * 0.5, y + h * 0.6, x + w * 0.75,
                   y + h * 0.3);
    cairo_curve_to(c, x + w * 0.9, y + h * 0.2, x + w, y + h * 0.4, x + w, y + h * 0.4);
    cairo_line_to(c, x + w, y + h);
    cairo_line_to(c, x, y + h);
    cairo_close_path(c);
    p.fill(Colour::hex(0x7cc576));
    cairo_move_to(c, x, y + h * 0.8);
    cairo_curve_to(c, x + w * 0.3, y + h * 0.6, x + w * 0.6, y + h * 0.95, x + w, y + h * 0.7);
    cairo_line_to(c, x + w, y + h);
    cairo_line_to(c, x, y + h);
    cairo_close_path(c);
    p.fill(Colour::hex(0x4f9d4a));
    // the wall runs along the ridge: a thick band with battlements and towers
    auto ridge = [&](double t) {
        // Height of the wall's top edge at t, from 0 at the left to 1 at the right. It starts at
        // 0.62 h, climbs to about 0.37 h at t = 1/3, is back at 0.62 h at t = 2/3 and ends near
        // 0.82 h.
        return y + h * (0.62 - 0.28 * std::sin(t * kPi * 1.5) * (1 - t * 0.3));
    };
    const Colour stone = Colour::hex(0xc9a66b);
    const int steps = 40;
    for (int i = 0; i < steps; ++i) {
        double t0 = static_cast<double>(i) / steps;
        // One piece's t1 is the next one's t0, so the 40 pieces meet without steps and follow the
        // curve in short straight runs.
        double t1 = static_cast<double>(i + 1) / steps;
        double x0 = x + w * t0, x1 = x + w * t1;
        cairo_move_to(c, x0, ridge(t0));
        cairo_line_to(c, x1, ridge(t1));
        cairo_line_to(c, x1, ridge(t1) + h * 0.09);
        cairo_line_to(c, x0, ridge(t0) + h * 0.09);
        cairo_close_path(c);
        p.fill(stone);
        if (i % 2 == 0) {
            // Every second piece carries a battlement, which leaves equal gaps. It reaches 0.005 h
            // down into the wall so that no sky shows between them.
            cairo_rectangle(c, x0, ridge(t0) - h * 0.035, w / steps, h * 0.04);
            p.fill(stone.darker(0.1));
        }
    }
    for (double t : {0.12, 0.5, 0.86}) {
        double tx = x + w * t;
        // A tower starts 0.13 h above the ridge and is 0.2 h high, so its foot ends 0.07 h below
        // the ridge, still within the wall's 0.09 h.
        double top = ridge(t) - h * 0.13;
        cairo_rectangle(c, tx - w * 0.06, top, w * 0.12, h * 0.2);
        p.fill(stone.darker(0.15));
        cairo_rectangle(c, tx - w * 0.02, top + h * 0.06, w * 0.04, h * 0.06);
        p.fill(Colour::hex(0x4a3520));
        for (int k = -1; k <= 1; ++k) {
            // Three teeth, 0.03 w wide and 0.04 w apart from centre to centre, take up 0.11 w of
            // the tower's 0.12 w.
            cairo_rectangle(c, tx + k * w * 0.04 - w * 0.015, top - h * 0.03, w * 0.03, h * 0.03);
            p.fill(stone.darker(0.15));
        }
    }
    cairo_restore(c);
}

// Paints sky, sun and sand, then the pyramids, all clipped to the box.
void pyramids(Painter& p, double x, double y, double w, double h) {
    cairo_t* c = p.context();
    cairo_save(c);
    cairo_rectangle(c, x, y, w, h);
    cairo_clip(c);
    cairo_rectangle(c, x, y, w, h);
    p.fillVertical(Colour::hex(0x6ec6ff), Colour::hex(0xfff1c9));
    p.circle(x + w * 0.8, y + h * 0.18, w * 0.09);
    p.fill(Colour::hex(0xffd23f));
    cairo_rectangle(c, x, y + h * 0.78, w, h * 0.22);
    p.fill(Colour::hex(0xe8c07a));
    struct Pyramid {
        double cx, base, half, height;
    };
    // Listed from back to front: the bases step down from 0.82 to 0.86 h, and the largest comes
    // last because it overlaps the other two.
    for (Pyramid pyramid : {Pyramid{0.7, 0.82, 0.2, 0.36}, Pyramid{0.22, 0.84, 0.16, 0.3},
                            Pyramid{0.45, 0.86, 0.3, 0.56}}) {
        double cx = x + w * pyramid.cx, base = y + h * pyramid.base;
        double half = w * pyramid.half, top = base - h * pyramid.height;
        cairo_move_to(c, cx - half, base);
        cairo_line_to(c, cx, top);
        cairo_line_to(c, cx, base);
        cairo_close_path(c);
        p.fill(Colour::hex(0xf2c46d));
        cairo_move_to(c, cx, top);
        cairo_line_to(c, cx + half, base);
        cairo_line_to(c, cx, base);
        cairo_close_path(c);
        p.fill(Colour::hex(0xc8913f));
        // the courses of stone
        for (int k = 1; k < 6; ++k) {
            // The line's half width grows in step with its distance from the top, so it ends on
            // the slopes: at k = 3 it is half way down and half as wide as the base.
            double yk = top + (base - top) * k / 6;
            double dx = half * k / 6;
            cairo_move_to(c, cx - dx, yk);
            cairo_line_to(c, cx + dx, yk);
            p.stroke(Colour::hex(0x9a6a2a, 0.4), 1.2);
        }
    }
    cairo_restore(c);
}

// Reads pixels as 32-bit words with alpha in the top byte, so the surface must have cairo's ARGB32
// layout. The result has no padding: rows follow each other at width × 3 bytes.
std::vector<std::uint8_t> toRgb(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // Rows are found by the stride, which cairo may make longer than the pixels need.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            // premultiplied, over white
            std::uint32_t pixel = row[x];
            unsigned alpha = pixel >> 24;
            for (int shift : {16, 8, 0}) {
                unsigned value = (pixel >> shift) & 0xff;
                // A premultiplied value is at most its alpha, so the sum stays within 255.
                // Half-clear red with alpha 128 and red 128 gives 255 for red and 127 for green
                // and blue.
                rgb.push_back(static_cast<std::uint8_t>(value + (255 - alpha)));
            }
        }
    }
    return rgb;
}

}  // namespace

// An empty result means failure, and `error` must then point to a string, since it is written
// without a check. On success it is left as it was.
std::vector<std::uint8_t> CardPictures::cover(const CardFace& face, std::string* error) const {
    Painter p(kWidth, kHeight, m_font);
    cairo_t* c = p.context();
    const Colour ground = groundOf(face.group);
    // The sum runs from 0 to 3. 0x2b3a78 gives about 0.87 and counts as dark, 0xa8e6a1 gives about
    // 2.19 and does not.
    const bool dark = ground.r + ground.g + ground.b < 1.2;

    // the card: a white rim around the group's ground
    cairo_rectangle(c, 0, 0, kWidth, kHeight);
    p.fill(Colour::hex(0xffffff));
    p.roundedRect(8, 8, kWidth - 16, kHeight - 16, 22);
    p.fillVertical(ground.lighter(dark ? 0.1 : 0.35), ground);
    if (dark) {
        // a few stars on the night sky
        for (int i = 0; i < 14; ++i) {
            // The remainders scatter the stars but give the same places on each run. Star 3 has
            // 201.9 mod 200 = 1.9, so x is 21.9. y stays below 218, clear of the name's band at
            // 226.
            double sx = 20 + std::fmod(i * 67.3, kWidth - 40);
            double sy = 18 + std::fmod(i * 41.7, 200);
            p.circle(sx, sy, 1.2 + (i % 3) * 0.6);
            p.fill(Colour::hex(0xffffff, 0.8));
        }
    }

    // what the card is, in the upper part
    const double cx = kWidth / 2.0, cy = 116, size = 176;
    // Empty unless the picture starts with "draw:". A bare "draw:" also leaves this empty and is
    // then looked up as an emoji.
    const std::string drawing = face.picture.rfind("draw:", 0) == 0 ? face.picture.substr(5) : "";
    if (face.group == "ABC") {
        p.word(face.name, cx - 40, cy - 10, 150, Colour::hex(0xe8465b), 140, Colour::hex(0xffffff),
               6);
        // The group is tested before the drawing, so here a picture is looked up as an emoji
        // whatever it starts with. Without a picture the letter stands alone.
        if (!face.picture.empty() && !m_emoji.draw(c, face.picture, cx + 58, cy + 58, 84)) {
            *error = "no emoji for " + face.picture;
            return {};
        }
    } else if (drawing == "mars") {
        mars(p, cx, cy, 78);
    } else if (drawing == "jupiter") {
        jupiter(p, cx, cy, 80);
    } else if (drawing == "greatwall" || drawing == "pyramid") {
        p.roundedRect(22, 26, kWidth - 44, 186, 18);
        // The rounded frame is the current path, which the save does not touch, and it becomes the
        // clip. The scene's own clip to the square box only narrows it, so the corners stay round.
        cairo_save(c);
        cairo_clip(c);
        drawing == "greatwall" ? greatWall(p, 22, 26, kWidth - 44, 186)
                               : pyramids(p, 22, 26, kWidth - 44, 186);
        cairo_restore(c);
    } else if (!drawing.empty()) {
        *error = "no drawing named " + drawing;
        return {};
    } else if (!face.picture.empty()) {
        if (!m_emoji.draw(c, face.picture, cx, cy, size)) {
            *error = "no emoji for " + face.picture;
            return {};
        }
    } else {
        // a card of someone's own without a picture: its name's first character in a disc
        p.circle(cx, cy, 80);
        p.fill(Colour::hex(0xffffff, 0.85));
        std::size_t length = 1;
        if (!face.name.empty()) {
            unsigned char lead = static_cast<unsigned char>(face.name[0]);
            // The first byte of a UTF-8 character tells its length: 0x41 is 1 byte, 0xe7, as in
            // many Chinese characters, is 3. Cutting at a fixed byte would split such a character.
            // The cast matters because a signed char would make 0xe7 negative.
            length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        }
        p.word(face.name.substr(0, length), cx, cy, 110, ground.darker(0.45), 140);
    }

    // the name on a white band
    p.roundedRect(20, 226, kWidth - 40, 80, 20);
    p.fill(Colour::hex(0xffffff, 0.95));
    const Colour ink = Colour::hex(0x3b3355);
    // Needs both the flag and an English name; with the name empty the card falls back to the
    // single line.
    if (face.english && !face.nameEn.empty()) {
        p.word(face.nameEn, cx, 250, 34, Colour::hex(0x2a6fdb), kWidth - 60);
        p.word(face.name, cx, 287, 26, ink, kWidth - 60);
    } else if (face.group == "ABC" && face.name.size() == 1 && face.name[0] >= 'A' &&
               face.name[0] <= 'Z') {
        // A single capital gets its small letter beside it: "B" becomes "B b", as 'B' - 'A' + 'a'
        // is 'b'.
        p.word(face.name + " " + static_cast<char>(face.name[0] - 'A' + 'a'), cx, 266, 40, ink,
               kWidth - 60);
    } else {
        p.word(face.name, cx, 266, 40, ink, kWidth - 60);
    }
    // A cairo context keeps its first error and ignores later drawing, so one check here covers
    // all the steps above.
    if (cairo_status(c) != CAIRO_STATUS_SUCCESS) {
        *error = std::string("cairo: ") + cairo_status_to_string(cairo_status(c));
        return {};
    }
    return toRgb(p.surface());
}

}  // namespace assetgen
