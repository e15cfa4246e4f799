/*
 * Creates the frames of a sheet and holds a counted reference to the sheet's texture, which is
 * loaded on the first getTexture unless setTexture gave one before.
 */
#include "engine/textures/SpriteFrame.h"

#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureCache.h"

namespace engine {

SpriteFrame* SpriteFrame::create(const std::string& textureFile, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize) {
    return finishCreate(new SpriteFrame(textureFile, rect, rotated, offset, originalSize), true);
}

SpriteFrame::~SpriteFrame() {
    if (m_texture != nullptr) {
        m_texture->release();
    }
}

Texture2D* SpriteFrame::getTexture() {
    // A failed load leaves m_texture null, so a later call asks the cache again.
    if (m_texture == nullptr) {
        setTexture(TextureCache::getInstance()->addImage(m_textureFile));
    }
    return m_texture;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    setRetained(m_texture, texture);
}

}  // namespace engine
