// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/text/FontFace.h"

namespace engine {

// Text laid out in a box: shaped, broken into lines, aligned. Coordinates are those of
// the box, origin at its bottom left, y up.
struct TextLayout {
    struct Line {
        // glyph x is from the box's left edge; y is the line's baseline
        std::vector<ShapedGlyph> glyphs;
        float width = 0;
        float baseline = 0;
    };

    std::vector<Line> lines;
    Size size;

    // `box` of width 0 is as wide as the longest line; with a width, lines break to fit
    // (between words, between CJK characters, else between characters); height 0 is as
    // high as the lines. `margin` (an outline's width) is added on every side of the text.
    static TextLayout make(const FontFace& face, const std::string& text, const Size& box,
                           TextHAlignment horizontal, TextVAlignment vertical, float margin);
};

}  // namespace engine
