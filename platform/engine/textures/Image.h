// Any thread: a plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Decoded pixels, row by row from the top: 32 bits each, alpha in the high byte, then
// red, green and blue, the colours premultiplied by alpha (what cairo draws from).
struct Image {
    // Pictures larger than this on either side, or in all, are refused from their header,
    // before any pixel is decoded: the largest texture a phone's GPU surely takes on a side,
    // and 32 MB of decoded pixels (4096 x 2048, twice the game's own sheet), since the game
    // keeps every cover decoded at once.
    static constexpr int kMaxSide = 4096;
    static constexpr int64_t kMaxPixels = 4096 * 2048;

    // How large a picture may be: the limits above for what the app ships, and tighter ones
    // for what it fetched (a cover or head picture is shown a few hundred pixels high, and
    // every cover is kept decoded): 2048 on a side, 16 MB of pixels.
    struct Limits {
        int maxSide;
        int64_t maxPixels;
    };
    static constexpr Limits kShipped{kMaxSide, kMaxPixels};
    static constexpr Limits kFetched{2048, int64_t{2048} * 2048};

    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    // A PNG or JPEG file (told by its first bytes); nothing when it cannot be read. Every
    // PNG colour type and depth (16-bit samples rounded to 8 bits, any gamma chunk left
    // aside as most decoders do) and greyscale, colour, CMYK and YCCK JPEGs.
    static std::optional<Image> decodeFile(const std::string& fullPath,
                                           const Limits& limits = kShipped);
    static std::optional<Image> decodePng(const std::string& bytes,
                                          const Limits& limits = kShipped);
    static std::optional<Image> decodeJpeg(const std::string& bytes,
                                           const Limits& limits = kShipped);

    // The pixel at (x, y) from the top left, as straight (not premultiplied) RGBA bytes.
    uint32_t straightRgbaAt(int x, int y) const;
};

}  // namespace engine
