// A picture file (PNG or JPEG) as the engine decodes a downloaded cover or head picture:
// decoded within the limits, shown by a sprite at its own size and fitted to a cell, and
// drawn with something after it.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "FuzzHarness.h"
#include "PictureCheck.h"
#include "engine/core/Director.h"
#include "engine/nodes/Sprite.h"
#include "engine/textures/Image.h"
#include "engine/textures/ImageSize.h"
#include "engine/textures/Texture2D.h"

namespace {

// What any decoded picture is: within the limits, every pixel there, colours premultiplied.
void checkDecoded(const engine::Image& image, const engine::Image::Limits& limits) {
    if (image.width <= 0 || image.height <= 0 || image.width > limits.maxSide ||
        image.height > limits.maxSide || int64_t{image.width} * image.height > limits.maxPixels ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
        std::abort();
    }
    for (uint32_t pixel : image.pixels) {
        const uint32_t alpha = pixel >> 24;
        if (((pixel >> 16) & 0xFF) > alpha || ((pixel >> 8) & 0xFF) > alpha ||
            (pixel & 0xFF) > alpha) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzHarness::setUp();
    const std::string path = FuzzHarness::dataDir() + "fuzz-picture";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // as a fetched cover is read, then as a picture shipped with the app
    if (std::optional<engine::Image> fetched =
            engine::Image::decodeFile(path, engine::Image::kFetched)) {
        checkDecoded(*fetched, engine::Image::kFetched);
    }
    std::optional<engine::Image> decoded = engine::Image::decodeFile(path);
    if (decoded) {
        checkDecoded(*decoded, engine::Image::kShipped);
        // a PNG's header says the size it decodes to
        if (std::optional<engine::Size> header = engine::readImageSize(path)) {
            if (header->width != decoded->width || header->height != decoded->height) {
                std::abort();
            }
        }
        {
            PictureCheck check;
            engine::Texture2D* texture = engine::Texture2D::create(
                std::make_shared<const engine::Image>(std::move(*decoded)));
            for (float height : {0.0f, 60.0f}) {
                engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
                sprite->setPosition(200, 160);
                if (height > 0) {
                    sprite->setScale(height / sprite->getContentSize().height);
                }
                check.scene().addChild(sprite);
            }
            check.drawAndCheck();
        }
        engine::Director::getInstance()->runFrames(1);  // lets the texture and sprites go
    }
    return 0;
}
