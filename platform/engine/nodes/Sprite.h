// Main thread only.
#pragma once

#include <string>

#include "engine/nodes/Node.h"

namespace engine {

struct ImageDraw;
class SpriteFrame;
class Texture2D;

// A picture on screen, centred on its position: a whole texture, or one frame of a
// sprite sheet. Its content size is the picture's pixel size (a frame's untrimmed size).
class Sprite : public Node {
public:
    // An empty sprite, of no size.
    static Sprite* create();
    // Through the texture cache; null when no search path holds the file. A file that is
    // no picture we can decode gives an empty sprite.
    static Sprite* create(const std::string& fileName);
    // Null for a null texture.
    static Sprite* createWithTexture(Texture2D* texture);
    // Null when no loaded sheet holds the frame.
    static Sprite* createWithSpriteFrameName(const std::string& frameName);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);

    ~Sprite() override;
    bool init() override;
    virtual bool initWithFile(const std::string& fileName);
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);

    // Shows the whole texture; the content size becomes its size. A null texture
    // leaves an empty sprite.
    virtual void setTexture(Texture2D* texture);
    // The file through the texture cache; a file that cannot be read changes nothing
    // and answers false.
    bool setTexture(const std::string& fileName);
    // The texture drawn: the sprite's own, or its frame's.
    Texture2D* getTexture() const;

    // Shows one picture of a sheet; the content size becomes the frame's untrimmed size.
    virtual void setSpriteFrame(SpriteFrame* frame);
    bool setSpriteFrame(const std::string& frameName);
    SpriteFrame* getSpriteFrame() const { return m_spriteFrame; }

    // The full path of the image file shown, or "" for an empty sprite or a frame.
    const std::string& getFilePath() const { return m_filePath; }

    // Mirrors the picture about its vertical (x) or horizontal (y) centre line.
    void setFlippedX(bool flipped) {
        m_flippedX = flipped;
        markDrawChanged();
    }
    void setFlippedY(bool flipped) {
        m_flippedY = flipped;
        markDrawChanged();
    }
    bool isFlippedX() const { return m_flippedX; }
    bool isFlippedY() const { return m_flippedY; }

    void draw(Renderer& renderer) override;

protected:
    Sprite() = default;
    // What draw hands the renderer.
    virtual ImageDraw imageToDraw() const;

private:
    void setOwnTexture(Texture2D* texture);

    std::string m_filePath;
    SpriteFrame* m_spriteFrame = nullptr;
    Texture2D* m_texture = nullptr;
    bool m_flippedX = false;
    bool m_flippedY = false;
};

}  // namespace engine
