/*
 * Draws a widget as one of up to three images, chosen anew at each draw from its enabled and
 * highlighted state. Loading resolves the names once: image files are kept as full paths, sprite
 * frames by name, and m_type tells which kind all three are. A missing pressed or disabled image
 * is kept as an empty string, which getShownImage passes over. At draw time the name is turned
 * into a texture through the matching cache, then stretched to the content size.
 */
#include "engine/ui/Button.h"
#include "engine/core/Director.h"

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/render/ImageDraw.h"
#include "engine/render/Renderer.h"
#include "engine/shaders/ProgramState.h"
#include "engine/textures/ImageSize.h"
#include "engine/textures/SpriteFrame.h"
#include "engine/textures/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"

namespace engine {

// The type stays LOCAL here, so a later loadTextureNormal looks for an image file, not a sprite
// frame.
Button* Button::create() {
    auto* button = new Button();
    return finishCreate(button, button->init());
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disabledImage, TextureResType type) {
    auto* button = new Button();
    return finishCreate(button, button->init(normalImage, selectedImage, disabledImage, type));
}

bool Button::init() {
    return Widget::init();
}

bool Button::init(const std::string& normalImage, const std::string& selectedImage,
                  const std::string& disabledImage, TextureResType type) {
    if (!Widget::init()) {
        return false;
    }
    m_type = type;
    if (type == TextureResType::PLIST) {
        SpriteFrameCache* frames = SpriteFrameCache::getInstance();
        SpriteFrame* normal = frames->getSpriteFrameByName(normalImage);
        if (normal == nullptr) {
            log(LogPriority::Error, "engine", "Button: no sprite frame " + normalImage);
            return false;
        }
        m_normalImage = normalImage;
        // Only the idle frame is required. A pressed or disabled name with no frame becomes empty,
        // so the button falls back to another image instead of drawing nothing.
        m_selectedImage = frames->getSpriteFrameByName(selectedImage) ? selectedImage : "";
        m_disabledImage = frames->getSpriteFrameByName(disabledImage) ? disabledImage : "";
        setContentSize(Director::getInstance()->pointsFromPixels(normal->getOriginalSize()));
        return true;
    }
    auto* files = FileUtils::getInstance();
    m_normalImage = files->fullPathForFilename(normalImage);
    if (m_normalImage.empty()) {
        log(LogPriority::Error, "engine", "Button: no image file " + normalImage);
        return false;
    }
    m_selectedImage = selectedImage.empty() ? "" : files->fullPathForFilename(selectedImage);
    m_disabledImage = disabledImage.empty() ? "" : files->fullPathForFilename(disabledImage);
    // The size is converted from pixels to design points. A file that is found but whose size
    // cannot be read gives a zero size, not a failure.
    setContentSize(
        Director::getInstance()->pointsFromPixels(readImageSize(m_normalImage).value_or(Size())));
    return true;
}

// The new image is looked up before any member changes, so a failed call leaves the old image and
// size in place. A nine-slice button keeps its content size; otherwise the size follows the new
// image.
bool Button::loadTextureNormal(const std::string& normalImage) {
    if (m_type == TextureResType::PLIST) {
        SpriteFrame* normal = SpriteFrameCache::getInstance()->getSpriteFrameByName(normalImage);
        if (normal == nullptr) {
            log(LogPriority::Error, "engine", "Button: no sprite frame " + normalImage);
            return false;
        }
        m_normalImage = normalImage;
        markDrawChanged();
        if (!m_scale9) {
            setContentSize(Director::getInstance()->pointsFromPixels(normal->getOriginalSize()));
        }
        return true;
    }
    const std::string path = FileUtils::getInstance()->fullPathForFilename(normalImage);
    if (path.empty()) {
        log(LogPriority::Error, "engine", "Button: no image file " + normalImage);
        return false;
    }
    m_normalImage = path;
    markDrawChanged();
    if (!m_scale9) {
        setContentSize(Director::getInstance()->pointsFromPixels(
            readImageSize(m_normalImage).value_or(Size())));
    }
    return true;
}

// Disabled wins over highlighted. A disabled button without a disabled image goes on to the next
// test, so it shows the pressed image if it is highlighted and has one, else the idle one.
const std::string& Button::getShownImage() const {
    if (!isEnabled() && !m_disabledImage.empty()) {
        return m_disabledImage;
    }
    if (isHighlighted() && !m_selectedImage.empty()) {
        return m_selectedImage;
    }
    return m_normalImage;
}

ImageDraw Button::imageOf(const std::string& name) const {
    if (name.empty()) {
        return {};
    }
    if (m_type == TextureResType::PLIST) {
        return ImageDraw::of(SpriteFrameCache::getInstance()->getSpriteFrameByName(name));
    }
    return ImageDraw::of(TextureCache::getInstance()->addImage(name));
}

void Button::draw(Renderer& renderer) {
    ImageDraw image = imageOf(getShownImage());
    // Covers a button that has no image yet: an empty name gives an ImageDraw without a texture.
    if (image.texture == nullptr) {
        return;
    }
    image.size = getContentSize();
    if (m_scale9) {
        image.nineSlice = true;
        const Size& picture = image.originalSize;
        // Insets without a positive width and height mean the middle third of the picture: a 30 by
        // 60 picture gives Rect(10, 20, 10, 20), so the corners keep their 10 by 20 shape while
        // the middle stretches.
        image.capInsets = m_capInsets.size.width > 0 && m_capInsets.size.height > 0
                              ? m_capInsets
                              : Rect(picture.width / 3, picture.height / 3, picture.width / 3,
                                     picture.height / 3);
    }
    if (ProgramState* state = getProgramState()) {
        image.effect = state->getEffect();
    }
    renderer.drawImage(image);
}

}  // namespace engine
