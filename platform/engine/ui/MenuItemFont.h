// Main thread only.
#pragma once

#include <string>

#include "engine/ui/MenuItemLabel.h"

namespace engine {

// A menu item of text in the menu font: the default font (the system font until
// set) and size, or the item's own.
class MenuItemFont : public MenuItemLabel {
public:
    static MenuItemFont* create(const std::string& text, Callback callback = nullptr);

    // The defaults for items made after the call.
    static void setFontSize(float size);
    static float getFontSize();
    static void setFontName(const std::string& fontName);
    static const std::string& getFontName();

    // A font file, or any other name for the system font.
    void setFontNameObj(const std::string& fontName);
    void setFontSizeObj(float size);
    const std::string& getFontNameObj() const { return m_fontName; }
    float getFontSizeObj() const { return m_fontSize; }

protected:
    MenuItemFont() = default;

private:
    void applyFont();

    std::string m_fontName;
    float m_fontSize = 0;
};

}  // namespace engine
