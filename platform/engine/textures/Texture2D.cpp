/*
 * Makes a texture only from an image whose sides are both positive, and returns null for anything
 * else.
 */
#include "engine/textures/Texture2D.h"

namespace engine {

Texture2D* Texture2D::create(std::shared_ptr<const Image> image, const std::string& path) {
    if (image == nullptr || image->width <= 0 || image->height <= 0) {
        return nullptr;
    }
    return finishCreate(new Texture2D(std::move(image), path), true);
}

}  // namespace engine
