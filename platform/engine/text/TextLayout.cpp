/*
 * Turns text into positioned lines. Each paragraph between newlines is shaped whole, cut into
 * lines that fit the box, and measured; only then are glyphs shifted and baselines set, because
 * alignment needs the final box size and the line count. Glyph clusters are byte offsets into the
 * paragraph while lines are being broken, and into the whole text afterwards.
 */
#include "engine/text/TextLayout.h"

#include <algorithm>

#include "engine/text/Utf8.h"

namespace engine {

namespace {

// The code point whose UTF-8 sequence starts at `at`.
uint32_t codePointAt(const std::string& text, size_t at) {
    return decodeUtf8(text, at).codePoint;
}

// Characters that let a line break on either side of them without a space, unless
// mayNotStartLine() forbids it.
bool isWide(uint32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

// Punctuation that closes what comes before it never starts a line.
bool mayNotStartLine(uint32_t c) {
    static constexpr uint32_t kClosing[] = {',',    '.',    '!',    '?',    ';',    ':',    ')',
                                            ']',    '}',    0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF01,
                                            0xFF1F, 0xFF1B, 0xFF1A, 0xFF09, 0x300D, 0x300F, 0x3011,
                                            0x300B, 0x3009, 0x2026, 0x201D, 0x2019, 0xFF5E};
    for (uint32_t closing : kClosing) {
        if (c == closing) {
            return true;
        }
    }
    return false;
}

// Breaks a shaped paragraph into lines no wider than `width` (a glyph wider than the
// line stands alone).
std::vector<std::vector<ShapedGlyph>> breakLines(const std::string& text,
                                                 std::vector<ShapedGlyph> glyphs, float width) {
    std::vector<std::vector<ShapedGlyph>> lines;
    // A width of 0 turns wrapping off and keeps the paragraph on one line.
    if (!(width > 0)) {
        lines.push_back(std::move(glyphs));
        return lines;
    }
    size_t start = 0;
    while (start < glyphs.size()) {
        const float origin = glyphs[start].x;
        size_t end = start;
        size_t lastBreak = start;  // a line may end before this glyph
        while (end < glyphs.size()) {
            // Positions run on through the whole paragraph, so the right edge is measured from the
            // line's first glyph.
            const float right = glyphs[end].x - origin + glyphs[end].advance;
            const uint32_t c = codePointAt(text, glyphs[end].cluster);
            // Break places are noted before the width test, so the glyph that overflows may itself
            // start the next line. With glyphs 10 wide and a width of 40, "ab cde" overflows at d;
            // the last break place is the space, so the line is "ab" and the next one starts at c.
            if (end > start && !mayNotStartLine(c)) {
                const uint32_t previous = codePointAt(text, glyphs[end - 1].cluster);
                if (isWide(c) || c == ' ' || isWide(previous)) {
                    lastBreak = end;
                }
            }
            // The first glyph is taken whatever its width, so a line holds at least one glyph and
            // the outer loop moves forward.
            if (right > width && end > start) {
                break;
            }
            ++end;
        }
        // With no break place after the line's start, the cut stays right before the overflowing
        // glyph, inside a word if need be.
        if (end < glyphs.size() && lastBreak > start) {
            end = lastBreak;
        }
        std::vector<ShapedGlyph> line(glyphs.begin() + static_cast<std::ptrdiff_t>(start),
                                      glyphs.begin() + static_cast<std::ptrdiff_t>(end));
        // the spaces where a line breaks take no room
        while (end < glyphs.size() && codePointAt(text, glyphs[end].cluster) == ' ') {
            ++end;
        }
        // Moves the line back to x = 0, where measuring and alignment expect it to start.
        const float shift = line.empty() ? 0 : line.front().x;
        for (ShapedGlyph& glyph : line) {
            glyph.x -= shift;
        }
        lines.push_back(std::move(line));
        start = end;
    }
    return lines;
}

// Trailing spaces count: a caller may pad with them.
float widthOf(const std::vector<ShapedGlyph>& glyphs) {
    // Takes the furthest right edge instead of the last glyph's, since offsets can leave an
    // earlier glyph reaching further.
    float width = 0;
    for (const ShapedGlyph& glyph : glyphs) {
        width = std::max(width, glyph.x + glyph.advance);
    }
    return width;
}

}  // namespace

TextLayout TextLayout::make(const FontFace& face, const std::string& text, const Size& box,
                            TextHAlignment horizontal, TextVAlignment vertical, float margin) {
    TextLayout layout;
    // The margin comes off both sides: a box 200 wide with a margin of 3 wraps at 194.
    const float wrapWidth = box.width > 0 ? std::max(0.0f, box.width - 2 * margin) : 0;
    if (!text.empty()) {
        size_t start = 0;
        for (;;) {
            const size_t newline = text.find('\n', start);
            const size_t end = newline == std::string::npos ? text.size() : newline;
            const std::string paragraph = text.substr(start, end - start);
            for (auto& glyphs : breakLines(paragraph, face.shape(paragraph), wrapWidth)) {
                Line line;
                line.width = widthOf(glyphs);
                line.glyphs = std::move(glyphs);
                for (ShapedGlyph& glyph : line.glyphs) {
                    // Must follow breakLines(), which looks clusters up in the paragraph. In
                    // "ab\ncd" the c has cluster 0 in its paragraph and 3 in the text.
                    glyph.cluster += static_cast<uint32_t>(start);
                }
                layout.lines.push_back(std::move(line));
            }
            if (newline == std::string::npos) {
                break;
            }
            start = newline + 1;
        }
    }

    float textWidth = 0;
    for (const Line& line : layout.lines) {
        textWidth = std::max(textWidth, line.width);
    }
    const float lineHeight = face.getLineHeight();
    const float textHeight = lineHeight * static_cast<float>(layout.lines.size());
    // Without lines the box is returned as given: a zero side stays zero and no margin is added.
    if (layout.lines.empty()) {
        layout.size = box;
        return layout;
    }
    layout.size.width = box.width > 0 ? box.width : textWidth + 2 * margin;
    layout.size.height = box.height > 0 ? box.height : textHeight + 2 * margin;

    const float innerWidth = layout.size.width - 2 * margin;
    const float innerHeight = layout.size.height - 2 * margin;
    float top = margin + innerHeight;  // the top of the first line
    if (vertical == TextVAlignment::CENTER) {
        // An inner height of 100 and a text height of 40 put the top at margin + 70, leaving 30
        // above and below. Text taller than the box sticks out equally at both ends.
        top = margin + (innerHeight + textHeight) / 2;
    } else if (vertical == TextVAlignment::BOTTOM) {
        top = margin + textHeight;
    }
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        Line& line = layout.lines[i];
        float left = margin;
        if (horizontal == TextHAlignment::CENTER) {
            left = margin + (innerWidth - line.width) / 2;
        } else if (horizontal == TextHAlignment::RIGHT) {
            left = margin + innerWidth - line.width;
        }
        for (ShapedGlyph& glyph : line.glyphs) {
            glyph.x += left;
        }
        // y points up, so later lines subtract more. With a top of 100, a line height of 20 and an
        // ascender of 16, the first baselines are 84 and 64.
        line.baseline = top - lineHeight * static_cast<float>(i) - face.getAscender();
    }
    return layout;
}

}  // namespace engine
