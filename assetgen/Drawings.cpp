/*
 * Draws buttons, pictograms, a cloud, a child-like face and a hilly background onto a Painter. A
 * button is a tile or a disc with a symbol, a text or both on top; tile, disc, button and
 * landscape take their size from the canvas, while symbol, cloud and face are placed by the
 * caller. Shapes are first traced as cairo's current path and then used up by a fill or stroke.
 * That path is shared by all the code here, so anything left in it would be painted along with the
 * next shape.
 */
#include "Drawings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace assetgen {

namespace {

// Angles are in radians and turn clockwise on the picture, because y grows downwards: -kPi / 2
// points up and kPi / 2 points down.
constexpr double kPi = std::numbers::pi;
const Colour kWhite = Colour::hex(0xffffff);
// The dark tone for details set into a light shape, such as piano keys, pupils and the envelope's
// flap.
const Colour kInk = Colour::hex(0x3a3a5a);

// Strokes at once, so the path should be empty on entry: the move only starts another piece, and
// what was pending would be stroked in this colour too.
void line(Painter& p, double x1, double y1, double x2, double y2, Colour colour, double width) {
    cairo_move_to(p.context(), x1, y1);
    cairo_line_to(p.context(), x2, y2);
    p.stroke(colour, width);
}

// Only traces the outline; the caller fills or strokes it. Ten points, 36° apart, alternate
// between the outer and inner radius, starting with a tip straight up.
void star(Painter& p, double cx, double cy, double outer, double inner) {
    cairo_t* c = p.context();
    cairo_new_sub_path(c);
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? outer : inner;
        const double angle = -kPi / 2 + i * kPi / 5;
        const double x = cx + r * std::cos(angle);
        const double y = cy + r * std::sin(angle);
        i == 0 ? cairo_move_to(c, x, y) : cairo_line_to(c, x, y);
    }
    cairo_close_path(c);
}

}  // namespace

// Paints the shadow, the body with its white rim, and the gloss, in that order. On a 100 × 100
// canvas the rim is 4, the body runs from y = 4 to 92 and the shadow from 8 to 96, so 4 px of it
// show below.
void Drawings::tile(Painter& p, Colour colour, double radius) {
    const double w = p.width(), h = p.height();
    const double rim = std::max(2.0, std::min(w, h) * 0.04);
    // a soft shadow under the body
    p.roundedRect(rim, rim * 2, w - 2 * rim, h - 3 * rim, radius);
    p.fill(Colour{0, 0, 0, 0.18});
    p.roundedRect(rim, rim, w - 2 * rim, h - 3 * rim, radius);
    // The last argument keeps the path, so the stroke after it outlines the same body.
    p.fillVertical(colour.lighter(0.25), colour.darker(0.1), true);
    p.stroke(kWhite, rim);
    // gloss on the upper half
    p.roundedRect(rim * 3, rim * 2.5, w - 6 * rim, (h - 3 * rim) * 0.42, radius * 0.7);
    p.fill(Colour{1, 1, 1, 0.22});
}

// Fits a circle into the shorter side. At 100 × 100 the rim is 4 and the body's radius 46; the
// darker copy lies 2.4 lower and ends at 98.4, still on the canvas.
void Drawings::disc(Painter& p, Colour colour) {
    const double w = p.width(), h = p.height();
    const double r = std::min(w, h) / 2;
    const double rim = std::max(2.0, r * 0.08);
    p.circle(w / 2, h / 2 + rim * 0.6, r - rim);
    p.fill(colour.darker(0.4));
    p.circle(w / 2, h / 2, r - rim);
    p.fillVertical(colour.lighter(0.25), colour.darker(0.1), true);
    p.stroke(kWhite, rim);
    cairo_save(p.context());
    // The gloss is an ellipse 0.62 r by about 0.34 r in half sizes. Centred 0.38 r up, it ends
    // just above the middle, so only the upper half shines.
    cairo_translate(p.context(), w / 2, h / 2 - r * 0.38);
    cairo_scale(p.context(), 1, 0.55);
    p.circle(0, 0, r * 0.62);
    cairo_restore(p.context());
    p.fill(Colour{1, 1, 1, 0.2});
}

// Paints the body, then picks one of three layouts: text alone, symbol alone, or the symbol above
// a smaller text. With Symbol::None the text is used even when it is empty.
void Drawings::button(Painter& p, Colour colour, bool round, Symbol symbolKind,
                      const std::string& text) {
    const double w = p.width(), h = p.height();
    if (round) {
        disc(p, colour);
    } else {
        tile(p, colour, std::min(w, h) * 0.22);
    }
    // The width given to the text. A disc gets less because it narrows away from its middle: at
    // 100 px, a text 22 px below the centre has about 80 px of disc there, and fewer at its lower
    // edge, against the 62 it is given.
    const double inner = round ? std::min(w, h) * 0.62 : w * 0.8;
    const Colour outline = colour.darker(0.45);
    if (symbolKind == Symbol::None) {
        p.word(text, w / 2, h * 0.47, std::min(h * 0.42, w * 0.3), kWhite, inner, outline,
               std::max(1.5, h * 0.025));
        return;
    }
    if (text.empty()) {
        // Slightly above half the height, since the tile's shadow takes up room below: its body's
        // middle is at 48 on a 100 px canvas.
        symbol(p, symbolKind, w / 2, h * 0.47, std::min(w, h) * 0.52, kWhite);
        return;
    }
    symbol(p, symbolKind, w / 2, h * 0.38, std::min(w, h) * 0.4, kWhite);
    // The round button's text sits a little higher, where the disc is still wide.
    p.word(text, w / 2, h * (round ? 0.72 : 0.76), std::min(h * 0.17, w * 0.2), kWhite, inner,
           outline, std::max(1.5, h * 0.014));
}

// The symbol is centred on (cx, cy) and s is its whole size, so coordinates run roughly from -5 to
// 5 units. `colour` paints the main parts; the accent and some details have fixed colours. Cases
// should leave the path empty and the context's transform as they found it.
void Drawings::symbol(Painter& p, Symbol kind, double cx, double cy, double s, Colour colour) {
    cairo_t* c = p.context();
    const double u = s / 10;  // the pictogram is drawn on a 10 × 10 grid
    const Colour accent = Colour::hex(0xffd84a);
    switch (kind) {
        case Symbol::None:
            break;
        case Symbol::Paw:
            cairo_save(c);
            // The pad is a circle stretched to an ellipse. The transform is undone before the
            // fill, but the traced path keeps its shape.
            cairo_translate(c, cx, cy + u * 1.5);
            cairo_scale(c, 1.2, 1);
            p.circle(0, 0, u * 2.4);
            cairo_restore(c);
            p.fill(colour);
            for (int i = 0; i < 4; ++i) {
                // The toes fan out over the top of the pad at about 207°, 249°, 291° and 333°,
                // evenly to both sides of straight up at 270°.
                const double angle = kPi * (1.15 + i * 0.233);
                p.circle(cx + std::cos(angle) * u * 4, cy + u * 1.2 + std::sin(angle) * u * 4.2,
                         u * 1.2);
                p.fill(colour);
            }
            break;
        case Symbol::Star:
            star(p, cx, cy, u * 5, u * 2.2);
            p.fill(accent, true);
            p.stroke(colour, u * 0.6);
            break;
        case Symbol::Planet:
            p.circle(cx, cy, u * 3);
            p.fill(accent);
            cairo_save(c);
            cairo_translate(c, cx, cy);
            cairo_rotate(c, -0.35);
            // Scaling comes last, so the circle is flattened first and the flat ring then tilted
            // by about 20°. The restore must come before the stroke, or the line would be squeezed
            // to uneven thickness as well.
            cairo_scale(c, 1, 0.3);
            p.circle(0, 0, u * 5);
            cairo_restore(c);
            p.stroke(colour, u * 0.7);
            star(p, cx + u * 4, cy - u * 4, u * 1.2, u * 0.5);
            p.fill(colour);
            break;
        case Symbol::Globe:
            p.circle(cx, cy, u * 4.5);
            p.fill(Colour::hex(0x4ab3ff), true);
            p.stroke(colour, u * 0.6);
            // Both lands lie within the sphere, so no clip is needed: the first reaches about 3.6
            // units from the centre, the second about 4, and the rim's inner edge is at 4.2.
            p.circle(cx - u * 1.5, cy - u, u * 1.8);
            p.fill(Colour::hex(0x6fd36b));
            p.circle(cx + u * 2, cy + u * 1.8, u * 1.3);
            p.fill(Colour::hex(0x6fd36b));
            break;
        case Symbol::Castle:
            cairo_rectangle(c, cx - u * 4, cy - u, u * 8, u * 5);
            for (int i = 0; i < 4; ++i) {
                // The battlements reach 0.2 units down into the wall. All five rectangles run the
                // same way round and are filled as one path, so the overlap stays solid.
                cairo_rectangle(c, cx - u * 4 + i * u * 2.3, cy - u * 2.4, u * 1.2, u * 1.6);
            }
            p.fill(colour);
            p.roundedRect(cx - u, cy + u * 1.2, u * 2, u * 2.8, u);
            p.fill(accent);
            break;
        case Symbol::Pagoda:
            for (int i = 0; i < 3; ++i) {
                // Three storeys from top to bottom. Roof and wall are 1.4 units high each, which
                // makes the step of 2.8, so each wall ends at the tip of the roof below it. The
                // half widths are 2, 3.2 and 4.4.
                const double y = cy - u * 4 + i * u * 2.8;
                const double half = u * (2 + i * 1.2);
                cairo_move_to(c, cx - half, y + u * 1.4);
                cairo_line_to(c, cx, y);
                cairo_line_to(c, cx + half, y + u * 1.4);
                cairo_close_path(c);
                p.fill(accent);
                cairo_rectangle(c, cx - half * 0.6, y + u * 1.4, half * 1.2, u * 1.4);
                p.fill(colour);
            }
            break;
        case Symbol::Painting:
            cairo_rectangle(c, cx - u * 4.5, cy - u * 3.5, u * 9, u * 7);
            p.fill(accent);
            cairo_rectangle(c, cx - u * 3.5, cy - u * 2.5, u * 7, u * 5);
            p.fill(colour);
            // The hills start and end in the lower corners of the inner panel, so they stay inside
            // the frame.
            cairo_move_to(c, cx - u * 3.5, cy + u * 2.5);
            cairo_line_to(c, cx - u, cy - u * 0.5);
            cairo_line_to(c, cx + u, cy + u);
            cairo_line_to(c, cx + u * 2, cy);
            cairo_line_to(c, cx + u * 3.5, cy + u * 2.5);
            cairo_close_path(c);
            p.fill(Colour::hex(0x6fd36b));
            p.circle(cx + u * 2, cy - u * 1.3, u * 0.8);
            p.fill(Colour::hex(0xff8a3d));
            break;
        case Symbol::Calendar:
            p.roundedRect(cx - u * 4, cy - u * 3.5, u * 8, u * 8, u);
            p.fill(colour);
            p.roundedRect(cx - u * 4, cy - u * 3.5, u * 8, u * 2.2, u);
            p.fill(Colour::hex(0xff5a5a));
            for (int row = 0; row < 2; ++row) {
                for (int col = 0; col < 3; ++col) {
                    // Six day boxes are gathered in one path and filled once after the loops. The
                    // columns start at -3, -0.7 and 1.6, so the last ends at 3, level with the
                    // first on the other side.
                    cairo_rectangle(c, cx - u * 3 + col * u * 2.3, cy + row * u * 2, u * 1.4,
                                    u * 1.3);
                }
            }
            p.fill(kInk);
            break;
        case Symbol::Piano:
            cairo_rectangle(c, cx - u * 4.5, cy - u * 3, u * 9, u * 6);
            p.fill(colour);
            for (int i = 1; i < 6; ++i) {
                line(p, cx - u * 4.5 + i * u * 1.5, cy - u * 3, cx - u * 4.5 + i * u * 1.5,
                     cy + u * 3, kInk, u * 0.3);
            }
            // Six white keys have five borders between them. The third gets no black key, as
            // between E and F on a real keyboard, which leaves two pairs.
            for (int i : {1, 2, 4, 5}) {
                cairo_rectangle(c, cx - u * 4.5 + i * u * 1.5 - u * 0.45, cy - u * 3, u * 0.9,
                                u * 3.5);
            }
            p.fill(kInk);
            break;
        case Symbol::Note:
            p.circle(cx - u * 2, cy + u * 2.5, u * 1.6);
            p.fill(colour);
            p.circle(cx + u * 3, cy + u * 1.5, u * 1.6);
            p.fill(colour);
            // Stem, beam and second stem are one open line, so they join at the corners. The stems
            // stand 0.2 units inside the right edges of the heads and so touch them.
            cairo_move_to(c, cx - u * 0.6, cy + u * 2.5);
            cairo_line_to(c, cx - u * 0.6, cy - u * 3.5);
            cairo_line_to(c, cx + u * 4.4, cy - u * 4.5);
            cairo_line_to(c, cx + u * 4.4, cy + u * 1.5);
            p.stroke(colour, u * 0.9);
            break;
        case Symbol::Drum:
            cairo_save(c);
            cairo_translate(c, cx, cy - u * 1.5);
            cairo_scale(c, 1, 0.35);
            p.circle(0, 0, u * 4);
            cairo_restore(c);
            p.fill(colour);
            // The body starts at the middle of the ellipse and is painted after it, so only the
            // back half of the drum's head shows.
            cairo_rectangle(c, cx - u * 4, cy - u * 1.5, u * 8, u * 4);
            p.fill(Colour::hex(0xff5a5a));
            line(p, cx - u * 2, cy - u * 4.5, cx + u * 1, cy - u * 2, accent, u * 0.7);
            line(p, cx + u * 3, cy - u * 4.5, cx + u * 1.5, cy - u * 2, accent, u * 0.7);
            break;
        case Symbol::Rocket:
            cairo_save(c);
            cairo_translate(c, cx, cy);
            // Unlike the ellipses above, the parts are both traced and filled before the restore,
            // with the origin at the symbol's centre. The whole rocket thus leans about 34° to the
            // right.
            cairo_rotate(c, 0.6);
            p.roundedRect(-u * 1.6, -u * 4.5, u * 3.2, u * 8, u * 1.6);
            p.fill(colour);
            p.circle(0, -u * 1.5, u * 0.9);
            p.fill(Colour::hex(0x4ab3ff));
            cairo_move_to(c, -u * 1.2, u * 3.5);
            cairo_line_to(c, 0, u * 5.5);
            cairo_line_to(c, u * 1.2, u * 3.5);
            cairo_close_path(c);
            p.fill(Colour::hex(0xff8a3d));
            cairo_restore(c);
            break;
        case Symbol::Bluetooth:
            // One unbroken line: down across to the right, in to the foot, up the stem, out to the
            // right and down across to the left.
            cairo_move_to(c, cx - u * 2.5, cy - u * 2);
            cairo_line_to(c, cx + u * 2.5, cy + u * 2);
            cairo_line_to(c, cx, cy + u * 4.5);
            cairo_line_to(c, cx, cy - u * 4.5);
            cairo_line_to(c, cx + u * 2.5, cy - u * 2);
            cairo_line_to(c, cx - u * 2.5, cy + u * 2);
            p.stroke(colour, u * 0.9);
            break;
        case Symbol::Nfc:
            for (int i = 0; i < 3; ++i) {
                // cairo_arc would draw a line from a current point to its start; a new piece
                // avoids that. The arcs share a centre on the left, have radii of 2, 4 and 6 units
                // and open 45° to each side of the right.
                cairo_new_sub_path(c);
                cairo_arc(c, cx - u * 3, cy, u * (2 + i * 2), -kPi / 4, kPi / 4);
                p.stroke(colour, u * 0.9);
            }
            p.circle(cx - u * 3, cy, u * 0.9);
            p.fill(colour);
            break;
        case Symbol::House:
            cairo_move_to(c, cx - u * 5, cy - u * 0.5);
            cairo_line_to(c, cx, cy - u * 5);
            cairo_line_to(c, cx + u * 5, cy - u * 0.5);
            cairo_close_path(c);
            p.fill(colour);
            // The walls begin 0.1 units above the roof's lower edge, so no gap shows between the
            // two.
            cairo_rectangle(c, cx - u * 3.5, cy - u * 0.6, u * 7, u * 5);
            p.fill(colour);
            p.roundedRect(cx - u, cy + u * 1.2, u * 2, u * 3.2, u * 0.8);
            p.fill(accent);
            break;
        case Symbol::Arrow:
            // The arrow points left. The shaft stops half a unit short of the head's tip, so its
            // blunt end does not stick out.
            cairo_move_to(c, cx + u * 4, cy);
            cairo_line_to(c, cx - u * 3.5, cy);
            p.stroke(colour, u * 1.4);
            cairo_move_to(c, cx - u * 0.5, cy - u * 3.5);
            cairo_line_to(c, cx - u * 4, cy);
            cairo_line_to(c, cx - u * 0.5, cy + u * 3.5);
            p.stroke(colour, u * 1.4);
            break;
        case Symbol::Gear:
            for (int i = 0; i < 8; ++i) {
                cairo_save(c);
                cairo_translate(c, cx, cy);
                cairo_rotate(c, i * kPi / 4);
                // A tooth covers 2.4 to 4.6 units from the centre and is turned by 45° each time.
                // The disc of 3.2 units painted afterwards hides the inner ends.
                p.roundedRect(-u * 0.9, -u * 4.6, u * 1.8, u * 2.2, u * 0.4);
                p.fill(colour);
                cairo_restore(c);
            }
            p.circle(cx, cy, u * 3.2);
            p.fill(colour);
            p.circle(cx, cy, u * 1.3);
            p.fill(kInk);
            break;
        case Symbol::Bell:
            cairo_move_to(c, cx - u * 4, cy + u * 2.5);
            // The two curves mirror each other about cx and meet at the top; closing the path
            // draws the straight lower edge.
            cairo_curve_to(c, cx - u * 3, cy + u, cx - u * 3.5, cy - u * 4, cx, cy - u * 4);
            cairo_curve_to(c, cx + u * 3.5, cy - u * 4, cx + u * 3, cy + u, cx + u * 4,
                           cy + u * 2.5);
            cairo_close_path(c);
            p.fill(colour);
            p.circle(cx, cy + u * 3.5, u * 1.1);
            p.fill(colour);
            break;
        case Symbol::Envelope:
            p.roundedRect(cx - u * 4.5, cy - u * 3, u * 9, u * 6.5, u * 0.8);
            p.fill(colour);
            cairo_move_to(c, cx - u * 4.2, cy - u * 2.6);
            cairo_line_to(c, cx, cy + u * 0.8);
            cairo_line_to(c, cx + u * 4.2, cy - u * 2.6);
            p.stroke(kInk, u * 0.6);
            break;
        case Symbol::Phone:
            p.roundedRect(cx - u * 2.6, cy - u * 4.5, u * 5.2, u * 9, u);
            p.fill(colour);
            cairo_rectangle(c, cx - u * 2, cy - u * 3.4, u * 4, u * 6);
            p.fill(Colour::hex(0x4ab3ff));
            p.circle(cx, cy + u * 3.6, u * 0.5);
            p.fill(kInk);
            break;
        case Symbol::Chat:
            cairo_save(c);
            cairo_translate(c, cx - u, cy - u * 0.8);
            cairo_scale(c, 1.2, 1);
            p.circle(0, 0, u * 3);
            cairo_restore(c);
            p.fill(colour);
            cairo_save(c);
            cairo_translate(c, cx + u * 2, cy + u * 1.8);
            cairo_scale(c, 1.2, 1);
            p.circle(0, 0, u * 2.4);
            cairo_restore(c);
            // The second bubble overlaps the first, so a darker fill and a green outline set them
            // apart. The fill keeps the path for that outline.
            p.fill(colour.darker(0.08), true);
            p.stroke(Colour::hex(0x2aae67), u * 0.4);
            for (int i = 0; i < 2; ++i) {
                p.circle(cx - u * 2.3 + i * u * 2.4, cy - u * 1.5, u * 0.45);
                p.fill(kInk);
            }
            break;
        case Symbol::Bird:
            cairo_save(c);
            cairo_translate(c, cx, cy + u * 0.5);
            cairo_scale(c, 1.3, 1);
            p.circle(0, 0, u * 3.3);
            cairo_restore(c);
            p.fill(colour);
            p.circle(cx - u * 1.2, cy - u * 0.3, u * 1.3);
            p.fill(kInk);
            p.circle(cx - u * 0.8, cy - u * 0.7, u * 0.4);
            p.fill(kWhite);
            cairo_new_sub_path(c);
            // Two quarter arcs around one centre, from straight up to the right, look like sound
            // waves. They are stroked singly, each as its own piece.
            cairo_arc(c, cx + u * 2, cy - u * 2.5, u * 2, -kPi / 2, 0);
            p.stroke(accent, u * 0.6);
            cairo_new_sub_path(c);
            cairo_arc(c, cx + u * 2, cy - u * 2.5, u * 3.4, -kPi / 2, 0);
            p.stroke(accent, u * 0.6);
            break;
        case Symbol::Eye:
        case Symbol::EyeClosed:
            cairo_move_to(c, cx - u * 5, cy);
            // The upper lid serves both cases. The open eye carries on from its right end along
            // the lower lid back to the start; the closed one strokes the lid alone and adds
            // lashes.
            cairo_curve_to(c, cx - u * 2, cy - u * 4.5, cx + u * 2, cy - u * 4.5, cx + u * 5, cy);
            if (kind == Symbol::Eye) {
                cairo_curve_to(c, cx + u * 2, cy + u * 4.5, cx - u * 2, cy + u * 4.5, cx - u * 5,
                               cy);
                cairo_close_path(c);
                p.fill(kWhite, true);
                p.stroke(colour, u * 0.8);
                p.circle(cx, cy, u * 1.8);
                p.fill(colour);
            } else {
                p.stroke(colour, u * 0.8);
                for (int i = -2; i <= 2; ++i) {
                    // Five lashes spread outwards, since their tips are at 2.1 units per step and
                    // their roots at 1.7. The outer ones start lower, following the lid: for i = 2
                    // the lash runs from (3.4, -1.4) to (4.2, -3.0).
                    line(p, cx + i * u * 1.7, cy - u * 2.6 + std::abs(i) * u * 0.6,
                         cx + i * u * 2.1, cy - u * 4.2 + std::abs(i) * u * 0.6, colour, u * 0.6);
                }
            }
            break;
        case Symbol::Cards:
            for (int i = 0; i < 3; ++i) {
                cairo_save(c);
                cairo_translate(c, cx, cy + u);
                // The cards turn by -0.3, 0 and 0.3 about a point near their lower ends, which
                // opens them like a hand of cards. The right one is painted last and lies on top,
                // so the star has to wait until after the loop.
                cairo_rotate(c, (i - 1) * 0.3);
                p.roundedRect(-u * 2.2, -u * 4.5, u * 4.4, u * 6, u * 0.7);
                p.fill(i == 1 ? accent : colour, true);
                p.stroke(kInk, u * 0.3);
                cairo_restore(c);
            }
            star(p, cx, cy - u * 0.6, u * 1.4, u * 0.6);
            p.fill(Colour::hex(0xff5a5a));
            break;
        case Symbol::Reader:
            p.roundedRect(cx - u * 4.5, cy - u * 2, u * 9, u * 5.5, u * 1.5);
            p.fill(colour);
            p.roundedRect(cx - u * 3, cy - u * 0.8, u * 6, u * 1.2, u * 0.6);
            p.fill(kInk);
            p.circle(cx + u * 3, cy + u * 2, u * 0.6);
            p.fill(Colour::hex(0x6fd36b));
            // The method calls itself with s = 3 units, so the small sign is 0.3 times the usual
            // scale and stands above the casing. It goes one level deep, as the Bluetooth case
            // makes no such call.
            symbol(p, Symbol::Bluetooth, cx, cy - u * 3.8, u * 3, colour);
            break;
    }
}

// A puff is given as x, y and radius in tenths of the width: at width 100 the first is 28 left, 6
// down and 22 in radius. Together they span from -5 to 4.6 units across.
void Drawings::cloud(Painter& p, double cx, double cy, double width) {
    const double u = width / 10;
    const Colour shade = Colour::hex(0xdceefc);
    const double puffs[][3] = {
        {-2.8, 0.6, 2.2}, {-0.6, -0.6, 2.9}, {2.2, 0.1, 2.4}, {0.4, 1.2, 2.2}};
    // All the shades are painted before any white. In a single loop, the shade of a later puff
    // would fall on the white of an earlier one.
    for (const auto& puff : puffs) {
        p.circle(cx + puff[0] * u, cy + puff[1] * u + u * 0.35, puff[2] * u);
        p.fill(shade);
    }
    for (const auto& puff : puffs) {
        p.circle(cx + puff[0] * u, cy + puff[1] * u, puff[2] * u);
        p.fill(kWhite);
    }
}

// r is the radius of the backing disc, and the head, hair and features are fractions of it. The
// order matters: the hair covers the top of the head, and the eyes, cheeks and mouth come after.
void Drawings::face(Painter& p, double cx, double cy, double r, Colour ground) {
    cairo_t* c = p.context();
    p.circle(cx, cy, r);
    p.fillVertical(ground.lighter(0.3), ground);
    const Colour skin = Colour::hex(0xffd9b3);
    p.circle(cx, cy + r * 0.12, r * 0.62);
    p.fill(skin);
    // hair
    cairo_new_sub_path(c);
    // The arc runs over the top from 189° to 351°, and closing it cuts a straight fringe about
    // 0.08 r above the centre. The eyes begin below that line. At 0.66 r the hair is slightly
    // wider than the head's 0.62 r.
    cairo_arc(c, cx, cy + r * 0.02, r * 0.66, kPi * 1.05, kPi * 1.95);
    cairo_close_path(c);
    p.fill(Colour::hex(0x6b4226));
    for (int side : {-1, 1}) {
        p.circle(cx + side * r * 0.24, cy + r * 0.08, r * 0.07);
        p.fill(kInk);
        p.circle(cx + side * r * 0.38, cy + r * 0.3, r * 0.09);
        p.fill(Colour::hex(0xff9aa2, 0.8));
    }
    cairo_new_sub_path(c);
    // From 27° to 153° the arc passes through the lowest point, which bends the mouth into a
    // smile.
    cairo_arc(c, cx, cy + r * 0.26, r * 0.2, kPi * 0.15, kPi * 0.85);
    p.stroke(Colour::hex(0xd0485a), r * 0.06);
}

// Covers the whole canvas from back to front: sky, sun, two rows of hills, flowers. Sizes of round
// things come from the height alone, so they stay round on a wide canvas.
void Drawings::landscape(Painter& p, Colour skyTop, Colour skyBottom, Colour hills) {
    cairo_t* c = p.context();
    const double w = p.width(), h = p.height();
    cairo_rectangle(c, 0, 0, w, h);
    p.fillVertical(skyTop, skyBottom);
    // the sun with its rays
    const double sx = w * 0.88, sy = h * 0.16, sr = h * 0.07;
    for (int i = 0; i < 12; ++i) {
        const double angle = i * kPi / 6;
        // Twelve rays, 30° apart, start at 1.3 times the sun's radius, which leaves a ring of sky
        // around the disc.
        line(p, sx + std::cos(angle) * sr * 1.3, sy + std::sin(angle) * sr * 1.3,
             sx + std::cos(angle) * sr * 1.75, sy + std::sin(angle) * sr * 1.75,
             Colour::hex(0xffd84a), sr * 0.22);
    }
    p.circle(sx, sy, sr);
    p.fill(Colour::hex(0xffd84a));
    // two rows of hills
    for (int row = 0; row < 2; ++row) {
        const Colour colour = row == 0 ? hills.lighter(0.25) : hills;
        const double base = h * (row == 0 ? 0.74 : 0.84);
        cairo_move_to(c, 0, h);
        cairo_line_to(c, 0, base);
        const int humps = row == 0 ? 3 : 4;
        for (int i = 0; i < humps; ++i) {
            const double x0 = w * i / humps, x1 = w * (i + 1) / humps;
            // Every second hump is 1.3 times as high, and adding the row shifts the pattern, so
            // the back row starts low and the front row high. The curve rises only three quarters
            // of the lift: at h = 1000 the first back hump has a lift of 160 and peaks 120 above
            // its base.
            const double lift = h * (row == 0 ? 0.16 : 0.1) * (1 + 0.3 * ((i + row) % 2));
            cairo_curve_to(c, x0 + (x1 - x0) * 0.25, base - lift, x0 + (x1 - x0) * 0.75,
                           base - lift, x1, base);
        }
        // Going down to the lower right corner and closing along the bottom edge makes the humps a
        // solid area, so the front row covers the foot of the back one.
        cairo_line_to(c, w, h);
        cairo_close_path(c);
        p.fill(colour);
    }
    // flowers on the front hills
    const Colour petals[] = {Colour::hex(0xff6f91), Colour::hex(0xffd84a), Colour::hex(0xffffff)};
    for (int i = 0; i < 14; ++i) {
        // Fourteen flowers from 0.04 w to 0.95 w. The remainder runs 0, 1, 2, so heights cycle
        // through 0.86, 0.90 and 0.94 h, all below the front hills' base at 0.84 h. The colours
        // repeat with the same step, so each colour keeps to one height.
        const double x = w * (0.04 + i * 0.07), y = h * (0.9 + 0.04 * ((i * 7) % 3 - 1));
        for (int k = 0; k < 5; ++k) {
            const double angle = k * 2 * kPi / 5;
            p.circle(x + std::cos(angle) * h * 0.009, y + std::sin(angle) * h * 0.009, h * 0.007);
            p.fill(petals[i % 3]);
        }
        // Painted after the petals, the centre covers the spot where they meet.
        p.circle(x, y, h * 0.005);
        p.fill(Colour::hex(0xff8a3d));
    }
}

}  // namespace assetgen
