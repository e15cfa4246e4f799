// Main thread only.
#pragma once

#include "engine/nodes/Sprite.h"

namespace engine {

// A picture cut in nine by its cap insets and stretched to any content size: the
// corners keep their size, the edges stretch along, the centre both ways.
class Scale9Sprite : public Sprite {
public:
    static Scale9Sprite* create();
    // Null when the file cannot be read. Empty insets: the middle third each way.
    static Scale9Sprite* create(const std::string& fileName, const Rect& capInsets = Rect());
    static Scale9Sprite* createWithSpriteFrameName(const std::string& frameName,
                                                   const Rect& capInsets = Rect());

    // The stretch; the picture's own size until set.
    void setContentSize(const Size& size) override;
    void setPreferredSize(const Size& size) { setContentSize(size); }

    // The centre part of the picture, in its pixels from the top left.
    void setCapInsets(const Rect& capInsets) {
        m_capInsets = capInsets;
        markDrawChanged();
    }
    // The insets given, or the middle third of the picture.
    Rect getCapInsets() const;

    // A new picture keeps a stretch that was set.
    void setTexture(Texture2D* texture) override;
    void setSpriteFrame(SpriteFrame* frame) override;
    using Sprite::setSpriteFrame;
    using Sprite::setTexture;

protected:
    Scale9Sprite() = default;
    ImageDraw imageToDraw() const override;

private:
    Size pictureSize() const;

    Rect m_capInsets;
    bool m_sized = false;
};

}  // namespace engine
