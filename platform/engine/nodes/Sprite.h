// Main thread only.
#pragma once

#include <string>

#include "engine/nodes/Node.h"

namespace engine {

class SpriteFrame;

// An image on screen, centred on its position. Its content size is the image's
// pixel size.
class Sprite : public Node {
public:
    // An empty sprite, of no size.
    static Sprite* create();
    // Null when no search path holds the file.
    static Sprite* create(const std::string& fileName);

    // Null when no loaded sheet holds the frame.
    static Sprite* createWithSpriteFrameName(const std::string& frameName);

    ~Sprite() override;
    bool init() override;
    virtual bool initWithFile(const std::string& fileName);

    // Shows one picture of a sheet; the content size becomes the frame's untrimmed size.
    void setSpriteFrame(SpriteFrame* frame);
    SpriteFrame* getSpriteFrame() const { return m_spriteFrame; }

    // The full path of the image shown, or "" for an empty sprite.
    const std::string& getFilePath() const { return m_filePath; }

protected:
    Sprite() = default;

private:
    std::string m_filePath;
    SpriteFrame* m_spriteFrame = nullptr;
};

}  // namespace engine
