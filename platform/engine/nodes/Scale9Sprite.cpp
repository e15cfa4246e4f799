/*
 * Draws a picture as nine slices by reusing Sprite and adding cap insets to the image it builds.
 * The main care is for the content size: m_sized records whether a caller chose it, and the
 * picture setters save and restore both, since Sprite resizes the node to each new picture.
 */
#include "engine/nodes/Scale9Sprite.h"

#include "engine/core/Log.h"
#include "engine/render/ImageDraw.h"
#include "engine/textures/SpriteFrame.h"
#include "engine/textures/SpriteFrameCache.h"
#include "engine/textures/Texture2D.h"

namespace engine {

Scale9Sprite* Scale9Sprite::create() {
    auto* sprite = new Scale9Sprite();
    return finishCreate(sprite, sprite->init());
}

Scale9Sprite* Scale9Sprite::create(const std::string& fileName, const Rect& capInsets) {
    auto* sprite = new Scale9Sprite();
    sprite->m_capInsets = capInsets;
    return finishCreate(sprite, sprite->initWithFile(fileName));
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& frameName,
                                                      const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (frame == nullptr) {
        log(LogPriority::Error, "engine", "Scale9Sprite: no sprite frame " + frameName);
        return nullptr;
    }
    auto* sprite = new Scale9Sprite();
    sprite->m_capInsets = capInsets;
    return finishCreate(sprite, sprite->initWithSpriteFrame(frame));
}

void Scale9Sprite::setContentSize(const Size& size) {
    m_sized = true;
    Sprite::setContentSize(size);
}

// In the picture's pixels, without Sprite's conversion to points, because the cap insets are
// measured in pixels.
Size Scale9Sprite::pictureSize() const {
    if (SpriteFrame* frame = getSpriteFrame()) {
        return frame->getOriginalSize();
    }
    if (Texture2D* texture = getTexture()) {
        return texture->getContentSize();
    }
    return {};
}

Rect Scale9Sprite::getCapInsets() const {
    // Both sides must be positive or the insets are ignored. The thirds are worked out on every
    // call and so follow a new picture: 90 by 60 gives a centre of 30 by 20 at (30, 20).
    if (m_capInsets.size.width > 0 && m_capInsets.size.height > 0) {
        return m_capInsets;
    }
    const Size picture = pictureSize();
    return {picture.width / 3, picture.height / 3, picture.width / 3, picture.height / 3};
}

void Scale9Sprite::setTexture(Texture2D* texture) {
    // Read first, because Sprite::setTexture calls the virtual setContentSize, which sets m_sized.
    // A stretch of 300 by 80 is put back afterwards; without one, the new picture's size stays and
    // the flag returns to false.
    const bool sized = m_sized;
    const Size size = getContentSize();
    Sprite::setTexture(texture);
    if (sized) {
        Sprite::setContentSize(size);
    } else {
        m_sized = false;
    }
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame) {
    const bool sized = m_sized;
    const Size size = getContentSize();
    Sprite::setSpriteFrame(frame);
    if (sized) {
        Sprite::setContentSize(size);
    } else {
        m_sized = false;
    }
}

ImageDraw Scale9Sprite::imageToDraw() const {
    ImageDraw image = Sprite::imageToDraw();
    image.nineSlice = true;
    image.capInsets = getCapInsets();
    return image;
}

}  // namespace engine
