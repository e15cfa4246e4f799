/*
 * Keeps a text, a font face and layout settings, and turns them into a TextLayout for drawing. A
 * changed setting ends in relayout, which rebuilds the layout and the content size, so draw only
 * has to pass the label to the renderer. The face comes from FontCache, either by font file or by
 * system font name, and m_systemFont remembers which.
 */
#include "engine/nodes/Label.h"

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/text/FontCache.h"
#include "engine/text/FontFace.h"

namespace engine {

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment horizontal,
                            TextVAlignment vertical) {
    auto* label = new Label();
    if (!label->init() || !label->setTTFFont(fontFile, fontSize)) {
        return finishCreate(label, false);
    }
    label->m_dimensions = dimensions;
    label->m_horizontal = horizontal;
    label->m_vertical = vertical;
    label->setString(text);
    return finishCreate(label, true);
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName,
                                   float fontSize, const Size& dimensions,
                                   TextHAlignment horizontal, TextVAlignment vertical) {
    auto* label = new Label();
    if (!label->init()) {
        return finishCreate(label, false);
    }
    label->m_dimensions = dimensions;
    label->m_horizontal = horizontal;
    label->m_vertical = vertical;
    label->m_text = text;
    // Called last, since it ends in relayout and so lays out the fields set above in one go. It
    // returns nothing, hence the check of m_face after it.
    label->setSystemFont(fontName, fontSize);
    return finishCreate(label, label->m_face != nullptr);
}

Label* Label::create() {
    return createWithSystemFont("", "", 12);
}

bool Label::init() {
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

void Label::setString(const std::string& text) {
    if (text == m_text && m_face != nullptr) {
        return;
    }
    m_text = text;
    relayout();
}

bool Label::setTTFFont(const std::string& fontFile, float fontSize) {
    std::shared_ptr<FontFace> face = FontCache::getInstance()->face(fontFile, fontSize);
    // Checked before any member changes, so a failed load leaves the label with its old font.
    if (face == nullptr) {
        return false;
    }
    m_face = std::move(face);
    m_fontPath = m_face->getPath();
    m_fontSize = fontSize;
    m_systemFont = false;
    relayout();
    return true;
}

void Label::setSystemFont(const std::string& fontName, float fontSize) {
    FontCache* fonts = FontCache::getInstance();
    m_systemFontName = fontName;
    m_fontPath = fonts->systemFontPath(fontName);
    m_fontSize = fontSize;
    m_systemFont = true;
    // Unlike in setTTFFont, a null face is stored too; relayout then falls back to a default
    // layout.
    m_face = fonts->face(m_fontPath, fontSize);
    relayout();
}

void Label::setSystemFontSize(float fontSize) {
    if (m_systemFont) {
        setSystemFont(m_systemFontName, fontSize);
    } else {
        setTTFFont(m_fontPath, fontSize);
    }
}

void Label::setSystemFontName(const std::string& fontName) {
    // Also turns a label made from a font file into a system font one, at the same size.
    setSystemFont(fontName, m_fontSize);
}

void Label::setDimensions(float width, float height) {
    m_dimensions = Size(width, height);
    relayout();
}

void Label::setAlignment(TextHAlignment horizontal) {
    setAlignment(horizontal, m_vertical);
}

void Label::setAlignment(TextHAlignment horizontal, TextVAlignment vertical) {
    m_horizontal = horizontal;
    m_vertical = vertical;
    relayout();
}

void Label::enableOutline(const Color4B& color, int width) {
    m_outlineColor = color;
    // Zero or less means no outline. The width is an input of the layout, so the text is laid out
    // again.
    m_outlineWidth = width > 0 ? width : 0;
    relayout();
}

void Label::disableEffect() {
    m_outlineWidth = 0;
    relayout();
}

float Label::getLineHeight() const {
    return m_face != nullptr ? m_face->getLineHeight() : 0;
}

void Label::relayout() {
    markDrawChanged();
    // With no face there is nothing to measure the text by, so the content size becomes the
    // requested dimensions.
    if (m_face == nullptr) {
        m_layout = TextLayout();
        setContentSize(m_dimensions);
        return;
    }
    m_layout = TextLayout::make(*m_face, m_text, m_dimensions, m_horizontal, m_vertical,
                                static_cast<float>(m_outlineWidth));
    setContentSize(m_layout.size);
}

void Label::draw(Renderer& renderer) {
    renderer.drawLabel(*this);
}

}  // namespace engine
