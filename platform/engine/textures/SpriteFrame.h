// Main thread only.
#pragma once

#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

namespace engine {

// One picture inside a sprite sheet: where it lies in the sheet's texture and how large it
// was before packing trimmed it.
class Texture2D;

class SpriteFrame : public Ref {
public:
    ~SpriteFrame() override;

    static SpriteFrame* create(const std::string& textureFile, const Rect& rect, bool rotated,
                               const Vec2& offset, const Size& originalSize);

    // The texture file as the sheet names it.
    const std::string& getTextureFile() const { return m_textureFile; }
    const Rect& getRect() const { return m_rect; }
    bool isRotated() const { return m_rotated; }
    const Vec2& getOffset() const { return m_offset; }
    const Size& getOriginalSize() const { return m_originalSize; }

    // The sheet's texture: the one given to the frame, else the texture file read through
    // the texture cache when first asked for. Null when it cannot be read.
    Texture2D* getTexture();
    void setTexture(Texture2D* texture);

private:
    SpriteFrame(std::string textureFile, const Rect& rect, bool rotated, const Vec2& offset,
                const Size& originalSize)
        : m_textureFile(std::move(textureFile)),
          m_rect(rect),
          m_rotated(rotated),
          m_offset(offset),
          m_originalSize(originalSize) {}

    std::string m_textureFile;
    Rect m_rect;
    bool m_rotated;
    Vec2 m_offset;
    Size m_originalSize;
    Texture2D* m_texture = nullptr;
};

}  // namespace engine
