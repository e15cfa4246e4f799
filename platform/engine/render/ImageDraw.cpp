/*
 * Turns a sheet frame or a whole texture into a drawing request, carrying sizes both in texture
 * pixels and in points. The nine-slice, flip and effect fields keep their defaults, for the caller
 * to set afterwards.
 */
#include "engine/render/ImageDraw.h"
#include "engine/core/Director.h"

#include "engine/textures/SpriteFrame.h"
#include "engine/textures/Texture2D.h"

namespace engine {

ImageDraw ImageDraw::of(SpriteFrame* frame) {
    ImageDraw image;
    if (frame == nullptr) {
        return image;
    }
    image.texture = frame->getTexture();
    image.rect = frame->getRect();
    image.rotated = frame->isRotated();
    image.offset = frame->getOffset();
    image.originalSize = frame->getOriginalSize();
    // The content scale factor turns the untrimmed pixel size into points.
    image.size = Director::getInstance()->pointsFromPixels(image.originalSize);
    image.pixelsPerPoint = Director::getInstance()->getContentScaleFactor();
    return image;
}

ImageDraw ImageDraw::of(Texture2D* texture) {
    ImageDraw image;
    if (texture == nullptr) {
        return image;
    }
    image.texture = texture;
    image.originalSize = texture->getContentSize();
    // Nothing is trimmed or turned here, so offset and rotated keep their defaults.
    image.rect = Rect(0, 0, image.originalSize.width, image.originalSize.height);
    image.size = Director::getInstance()->pointsFromPixels(image.originalSize);
    image.pixelsPerPoint = Director::getInstance()->getContentScaleFactor();
    return image;
}

}  // namespace engine
