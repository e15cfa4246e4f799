#include "engine/textures/SpriteFrame.h"

namespace engine {

SpriteFrame* SpriteFrame::create(const std::string& textureFile, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize) {
    return finishCreate(new SpriteFrame(textureFile, rect, rotated, offset, originalSize), true);
}

}  // namespace engine
