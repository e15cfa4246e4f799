// Main thread only.
#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace engine {

struct ImageDraw;

// Where a widget's image names point: image files, or frames of loaded sprite sheets.
enum class TextureResType { LOCAL, PLIST };

// A widget showing one image when idle, another while pressed and a third when
// disabled. Its content size is the idle image's, unless it stretches (nine-slice)
// to a size of its own.
class Button : public Widget {
public:
    // A button with no image and no size until one is set.
    static Button* create();
    // Null when the idle image cannot be found. An empty pressed or disabled image
    // means the idle one.
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disabledImage = "",
                          TextureResType type = TextureResType::LOCAL);

    bool init() override;
    virtual bool init(const std::string& normalImage, const std::string& selectedImage,
                      const std::string& disabledImage,
                      TextureResType type = TextureResType::LOCAL);

    // Shows another idle image (of the same kind as before); false, unchanged, when it
    // cannot be found.
    bool loadTextureNormal(const std::string& normalImage);

    // The full path of the image file the button shows now, or the frame's name.
    const std::string& getShownImage() const;

    // Stretched as a nine-slice to the content size set on it (the idle image's until set).
    void setScale9Enabled(bool enabled) {
        m_scale9 = enabled;
        markDrawChanged();
    }
    bool isScale9Enabled() const { return m_scale9; }
    // Empty insets: the middle third each way.
    void setCapInsets(const Rect& capInsets) {
        m_capInsets = capInsets;
        markDrawChanged();
    }

    void draw(Renderer& renderer) override;

protected:
    Button() = default;

private:
    ImageDraw imageOf(const std::string& name) const;

    std::string m_normalImage;
    std::string m_selectedImage;
    std::string m_disabledImage;
    TextureResType m_type = TextureResType::LOCAL;
    bool m_scale9 = false;
    Rect m_capInsets;
};

}  // namespace engine
