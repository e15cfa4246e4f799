#include "engine/ui/Button.h"

#include "engine/core/FileUtils.h"
#include "engine/textures/ImageSize.h"
#include "engine/core/Log.h"

namespace engine {

Button* Button::create() {
    auto* button = new Button();
    return finishCreate(button, button->init());
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disabledImage) {
    auto* button = new Button();
    return finishCreate(button, button->init(normalImage, selectedImage, disabledImage));
}

bool Button::init() {
    return Widget::init();
}

bool Button::init(const std::string& normalImage, const std::string& selectedImage,
                  const std::string& disabledImage) {
    if (!Widget::init()) {
        return false;
    }
    auto* files = FileUtils::getInstance();
    m_normalImage = files->fullPathForFilename(normalImage);
    if (m_normalImage.empty()) {
        log(LogPriority::Error, "engine", "Button: no image file " + normalImage);
        return false;
    }
    m_selectedImage = selectedImage.empty() ? "" : files->fullPathForFilename(selectedImage);
    m_disabledImage = disabledImage.empty() ? "" : files->fullPathForFilename(disabledImage);
    setContentSize(readImageSize(m_normalImage).value_or(Size()));
    return true;
}

const std::string& Button::getShownImage() const {
    if (!isEnabled() && !m_disabledImage.empty()) {
        return m_disabledImage;
    }
    if (isHighlighted() && !m_selectedImage.empty()) {
        return m_selectedImage;
    }
    return m_normalImage;
}

}  // namespace engine
