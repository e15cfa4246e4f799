/*
 * Shows one picture, held either as a sprite frame or as a texture of its own; setting one drops
 * the other. The create functions run init and then a picture setter, which takes the reference,
 * sizes the node in points and marks it changed. At drawing time imageToDraw gathers picture,
 * size, flips and effect, and draw hands the result to the renderer. Subclasses can change the
 * outcome by overriding imageToDraw.
 */
#include "engine/nodes/Sprite.h"
#include "engine/core/Director.h"

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/render/ImageDraw.h"
#include "engine/render/Renderer.h"
#include "engine/shaders/ProgramState.h"
#include "engine/textures/SpriteFrame.h"
#include "engine/textures/SpriteFrameCache.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureCache.h"

namespace engine {

Sprite* Sprite::create() {
    auto* sprite = new Sprite();
    return finishCreate(sprite, sprite->init());
}

Sprite* Sprite::create(const std::string& fileName) {
    auto* sprite = new Sprite();
    return finishCreate(sprite, sprite->initWithFile(fileName));
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    auto* sprite = new Sprite();
    return finishCreate(sprite, sprite->initWithTexture(texture));
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    // Looked up before a sprite is allocated, so an unknown name leaves nothing to undo.
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (frame == nullptr) {
        log(LogPriority::Error, "engine", "Sprite: no sprite frame " + frameName);
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    auto* sprite = new Sprite();
    return finishCreate(sprite, sprite->initWithSpriteFrame(frame));
}

Sprite::~Sprite() {
    if (m_spriteFrame != nullptr) {
        m_spriteFrame->release();
    }
    if (m_texture != nullptr) {
        m_texture->release();
    }
}

bool Sprite::init() {
    if (!Node::init()) {
        return false;
    }
    // Sprites are placed by their centre, unlike a plain node.
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

bool Sprite::initWithFile(const std::string& fileName) {
    if (!init()) {
        return false;
    }
    // Tested apart from decoding, so that only a missing file makes creation fail.
    if (!FileUtils::getInstance()->isFileExist(fileName)) {
        log(LogPriority::Error, "engine", "Sprite: no image file " + fileName);
        return false;
    }
    // a file that is there but no picture we can decode shows nothing, at no size
    setTexture(TextureCache::getInstance()->addImage(fileName));
    return true;
}

bool Sprite::initWithTexture(Texture2D* texture) {
    // Null is refused here, although setTexture itself accepts it to empty the sprite.
    if (texture == nullptr || !init()) {
        return false;
    }
    setTexture(texture);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr || !init()) {
        return false;
    }
    setSpriteFrame(frame);
    return true;
}

void Sprite::setOwnTexture(Texture2D* texture) {
    setRetained(m_texture, texture);
}

void Sprite::setTexture(Texture2D* texture) {
    // The frame has to go, as getTexture and imageToDraw prefer it and would hide the new texture.
    if (m_spriteFrame != nullptr) {
        m_spriteFrame->release();
        m_spriteFrame = nullptr;
    }
    setOwnTexture(texture);
    markDrawChanged();
    m_filePath = texture != nullptr ? texture->getPath() : std::string();
    // Any earlier content size is replaced by the picture's, or by zero for null. The call is
    // virtual, so a subclass sees the resize.
    setContentSize(texture != nullptr
                       ? Director::getInstance()->pointsFromPixels(texture->getContentSize())
                       : Size());
}

bool Sprite::setTexture(const std::string& fileName) {
    Texture2D* texture = TextureCache::getInstance()->addImage(fileName);
    // A failed load leaves the present picture and size as they were.
    if (texture == nullptr) {
        return false;
    }
    setTexture(texture);
    return true;
}

Texture2D* Sprite::getTexture() const {
    return m_spriteFrame != nullptr ? m_spriteFrame->getTexture() : m_texture;
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    // Setting the same frame again also leaves a content size changed since then untouched.
    if (frame == m_spriteFrame) {
        return;
    }
    // The new frame is retained before the old one is released. Null keeps the content size but
    // leaves nothing to draw, unlike setTexture with null, which also sets the size to zero.
    if (frame != nullptr) {
        frame->retain();
        setContentSize(Director::getInstance()->pointsFromPixels(frame->getOriginalSize()));
    }
    if (m_spriteFrame != nullptr) {
        m_spriteFrame->release();
    }
    m_spriteFrame = frame;
    setOwnTexture(nullptr);
    markDrawChanged();
    m_filePath.clear();
}

bool Sprite::setSpriteFrame(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (frame == nullptr) {
        log(LogPriority::Error, "engine", "Sprite: no sprite frame " + frameName);
        return false;
    }
    setSpriteFrame(frame);
    return true;
}

ImageDraw Sprite::imageToDraw() const {
    ImageDraw image =
        m_spriteFrame != nullptr ? ImageDraw::of(m_spriteFrame) : ImageDraw::of(m_texture);
    // The node's content size decides how large the picture is drawn, so resizing a sprite
    // stretches it.
    image.size = getContentSize();
    image.flippedX = m_flippedX;
    image.flippedY = m_flippedY;
    if (ProgramState* state = getProgramState()) {
        image.effect = state->getEffect();
    }
    return image;
}

void Sprite::draw(Renderer& renderer) {
    ImageDraw image = imageToDraw();
    // An empty sprite is a normal state, for instance after create() without a file, and draws
    // nothing.
    if (image.texture != nullptr) {
        renderer.drawImage(image);
    }
}

}  // namespace engine
