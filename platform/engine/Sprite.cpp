/*
 * Creates sprites in two phases: create() allocates the object, then an init method fills it in
 * and its result goes to finishCreate. The file variant runs the plain init() first, then resolves
 * the name and takes the content size from the image.
 */
#include "engine/Sprite.h"

#include "engine/FileUtils.h"
#include "engine/ImageSize.h"
#include "engine/Log.h"

namespace engine {

Sprite* Sprite::create() {
    auto* sprite = new Sprite();
    return finishCreate(sprite, sprite->init());
}

Sprite* Sprite::create(const std::string& fileName) {
    auto* sprite = new Sprite();
    return finishCreate(sprite, sprite->initWithFile(fileName));
}

bool Sprite::init() {
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

bool Sprite::initWithFile(const std::string& fileName) {
    if (!init()) {
        return false;
    }
    const std::string path = FileUtils::getInstance()->fullPathForFilename(fileName);
    if (path.empty()) {
        log(LogPriority::Error, "engine", "Sprite: no image file " + fileName);
        return false;
    }
    m_filePath = path;
    // An image whose size cannot be read still makes a sprite, with a default Size; only an
    // unresolved name fails here.
    setContentSize(readImageSize(path).value_or(Size()));
    return true;
}

}  // namespace engine
