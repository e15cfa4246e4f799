// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/nodes/Node.h"
#include "engine/text/TextLayout.h"

namespace engine {

class FontFace;

// A line or a box of text in a TrueType font file or the system font. Its content
// size is measured from the font (shaped with HarfBuzz): the text's size, or the
// dimensions when given (a width alone makes the lines break to fit). An outline
// adds its width on every side.
class Label : public Node {
public:
    // Null when no search path holds the font file, or it is no font.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile,
                                float fontSize, const Size& dimensions = Size(),
                                TextHAlignment horizontal = TextHAlignment::LEFT,
                                TextVAlignment vertical = TextVAlignment::TOP);
    // `fontName` names a font file, or anything else ("" included) for the system font.
    // Null only when the system font is missing.
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName,
                                       float fontSize, const Size& dimensions = Size(),
                                       TextHAlignment horizontal = TextHAlignment::LEFT,
                                       TextVAlignment vertical = TextVAlignment::TOP);
    // Empty text in the system font, size 12.
    static Label* create();

    bool init() override;

    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }

    // False (and no change) when the font file cannot be read.
    bool setTTFFont(const std::string& fontFile, float fontSize);
    void setSystemFont(const std::string& fontName, float fontSize);
    void setSystemFontSize(float fontSize);
    void setSystemFontName(const std::string& fontName);
    float getFontSize() const { return m_fontSize; }
    // The font file in use (full path).
    const std::string& getFontPath() const { return m_fontPath; }
    bool isSystemFont() const { return m_systemFont; }

    void setDimensions(float width, float height);
    Size getDimensions() const { return m_dimensions; }
    void setWidth(float width) { setDimensions(width, m_dimensions.height); }
    void setAlignment(TextHAlignment horizontal);
    void setAlignment(TextHAlignment horizontal, TextVAlignment vertical);
    void setHorizontalAlignment(TextHAlignment horizontal) { setAlignment(horizontal, m_vertical); }
    void setVerticalAlignment(TextVAlignment vertical) { setAlignment(m_horizontal, vertical); }
    TextHAlignment getHorizontalAlignment() const { return m_horizontal; }
    TextVAlignment getVerticalAlignment() const { return m_vertical; }

    // The colour of the letters (white until set); the node's tint multiplies it.
    void setTextColor(const Color4B& color) {
        m_textColor = color;
        markDrawChanged();
    }
    const Color4B& getTextColor() const { return m_textColor; }
    // An outline around every letter, `width` pixels wide; a width of 0 or less removes it.
    void enableOutline(const Color4B& color, int width = 1);
    void disableEffect();
    int getOutlineSize() const { return m_outlineWidth; }
    const Color4B& getOutlineColor() const { return m_outlineColor; }

    // What is drawn, and with which face; null face when the font could not be read.
    const TextLayout& getLayout() const { return m_layout; }
    const std::shared_ptr<FontFace>& getFontFace() const { return m_face; }
    float getLineHeight() const;

    void draw(Renderer& renderer) override;

protected:
    Label() = default;

private:
    void relayout();

    std::string m_text;
    std::string m_fontPath;
    std::string m_systemFontName;
    bool m_systemFont = true;
    float m_fontSize = 12;
    std::shared_ptr<FontFace> m_face;
    Size m_dimensions;
    TextHAlignment m_horizontal = TextHAlignment::LEFT;
    TextVAlignment m_vertical = TextVAlignment::TOP;
    Color4B m_textColor = Color4B::WHITE;
    Color4B m_outlineColor = Color4B::BLACK;
    int m_outlineWidth = 0;
    TextLayout m_layout;
};

}  // namespace engine
