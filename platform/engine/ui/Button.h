// Main thread only.
#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace engine {

// A widget showing one image when idle, another while pressed and a third when
// disabled. Its content size is the idle image's.
class Button : public Widget {
public:
    // A button with no image and no size until one is set.
    static Button* create();
    // Null when the idle image cannot be found. An empty pressed or disabled image
    // means the idle one.
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disabledImage = "");

    bool init() override;
    virtual bool init(const std::string& normalImage, const std::string& selectedImage,
                      const std::string& disabledImage);

    // The full path of the image the button shows now.
    const std::string& getShownImage() const;

protected:
    Button() = default;

private:
    std::string m_normalImage;
    std::string m_selectedImage;
    std::string m_disabledImage;
};

}  // namespace engine
