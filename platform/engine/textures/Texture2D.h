// Main thread only; the image it holds may be read on any thread.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/textures/Image.h"

namespace engine {

// A decoded picture ready to draw.
class Texture2D : public Ref {
public:
    static Texture2D* create(std::shared_ptr<const Image> image, const std::string& path = "");

    // The full path it was read from; "" for a texture made in memory.
    const std::string& getPath() const { return m_path; }
    int getPixelsWide() const { return m_image->width; }
    int getPixelsHigh() const { return m_image->height; }
    Size getContentSize() const {
        return {static_cast<float>(m_image->width), static_cast<float>(m_image->height)};
    }
    const std::shared_ptr<const Image>& getImage() const { return m_image; }

private:
    Texture2D(std::shared_ptr<const Image> image, std::string path)
        : m_image(std::move(image)), m_path(std::move(path)) {}

    std::shared_ptr<const Image> m_image;
    std::string m_path;
};

}  // namespace engine
