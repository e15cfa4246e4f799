/*
 * Passes the catalogues' requests on to the engine's one shared sprite frame cache.
 */
#include "app/TexturePackerSheet.h"

#include "engine/nodes/Sprite.h"
#include "engine/textures/SpriteFrameCache.h"

bool TexturePackerSheet::add(const std::string& plist) {
    return engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist);
}

void TexturePackerSheet::remove(const std::string& plist) {
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(plist);
}

// The frame name alone is looked up, without its sheet, so loaded sheets share one set of names.
engine::Sprite* TexturePackerSheet::sprite(const std::string& frame) {
    return engine::Sprite::createWithSpriteFrameName(frame);
}
