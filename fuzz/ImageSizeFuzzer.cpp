// A picture file's first bytes as the engine reads a button picture's size from its header.
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzHarness.h"
#include "engine/textures/Image.h"
#include "engine/textures/ImageSize.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzHarness::setUp();
    const std::string path = FuzzHarness::dataDir() + "fuzz-header";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::optional<engine::Size> header = engine::readImageSize(path);
    if (header && !(header->width >= 1 && header->height >= 1)) {
        std::abort();
    }
    // a PNG that decodes has the size its header gives
    std::optional<engine::Image> decoded = engine::Image::decodePng(FuzzHarness::text(data, size));
    if (decoded &&
        (!header || header->width != decoded->width || header->height != decoded->height)) {
        std::abort();
    }
    return 0;
}
