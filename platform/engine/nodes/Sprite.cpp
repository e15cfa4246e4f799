#include "engine/nodes/Sprite.h"

#include "engine/core/FileUtils.h"
#include "engine/textures/ImageSize.h"
#include "engine/core/Log.h"
#include "engine/textures/SpriteFrame.h"
#include "engine/textures/SpriteFrameCache.h"

namespace engine {

Sprite* Sprite::create() {
    auto* sprite = new Sprite();
    return finishCreate(sprite, sprite->init());
}

Sprite* Sprite::create(const std::string& fileName) {
    auto* sprite = new Sprite();
    return finishCreate(sprite, sprite->initWithFile(fileName));
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (frame == nullptr) {
        log(LogPriority::Error, "engine", "Sprite: no sprite frame " + frameName);
        return nullptr;
    }
    auto* sprite = new Sprite();
    if (!sprite->init()) {
        return finishCreate(sprite, false);
    }
    sprite->setSpriteFrame(frame);
    return finishCreate(sprite, true);
}

Sprite::~Sprite() {
    if (m_spriteFrame != nullptr) {
        m_spriteFrame->release();
    }
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (frame == m_spriteFrame) {
        return;
    }
    if (frame != nullptr) {
        frame->retain();
        setContentSize(frame->getOriginalSize());
    }
    if (m_spriteFrame != nullptr) {
        m_spriteFrame->release();
    }
    m_spriteFrame = frame;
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
    setContentSize(readImageSize(path).value_or(Size()));
    return true;
}

}  // namespace engine
