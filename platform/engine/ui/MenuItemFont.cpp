/*
 * Builds text menu items from a default font name and size shared by the whole program. Each item
 * copies the defaults when it is created, so changing them later leaves existing items alone. A
 * change to an item's own name or size goes through applyFont, which reloads the label's font and
 * refits the item.
 */
#include "engine/ui/MenuItemFont.h"

#include "engine/core/FileUtils.h"
#include "engine/nodes/Label.h"

namespace engine {

namespace {

float sDefaultSize = 32;

std::string& defaultName() {
    static std::string* name = new std::string();
    return *name;
}

}  // namespace

MenuItemFont* MenuItemFont::create(const std::string& text, Callback callback) {
    auto* item = new MenuItemFont();
    item->m_fontName = defaultName();
    item->m_fontSize = sDefaultSize;
    Label* label = Label::createWithSystemFont(text, "", item->m_fontSize);
    if (!item->initWithLabel(label, std::move(callback))) {
        return finishCreate(item, false);
    }
    item->applyFont();
    return finishCreate(item, true);
}

void MenuItemFont::setFontSize(float size) {
    sDefaultSize = size;
}

float MenuItemFont::getFontSize() {
    return sDefaultSize;
}

void MenuItemFont::setFontName(const std::string& fontName) {
    defaultName() = fontName;
}

const std::string& MenuItemFont::getFontName() {
    return defaultName();
}

void MenuItemFont::setFontNameObj(const std::string& fontName) {
    m_fontName = fontName;
    applyFont();
}

void MenuItemFont::setFontSizeObj(float size) {
    m_fontSize = size;
    applyFont();
}

void MenuItemFont::applyFont() {
    Label* label = getLabel();
    // The order of the tests matters: setTTFFont is tried only for a non-empty name whose file
    // exists, and when it fails the system font takes over.
    if (m_fontName.empty() || !FileUtils::getInstance()->isFileExist(m_fontName) ||
        !label->setTTFFont(m_fontName, m_fontSize)) {
        label->setSystemFont(m_fontName, m_fontSize);
    }
    fitToLabel();
}

}  // namespace engine
