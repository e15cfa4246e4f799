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
    // Files larger than this on either side, or in all, are refused as broken or hostile.
    static constexpr int kMaxSide = 8192;
    static constexpr int64_t kMaxPixels = 32 * 1024 * 1024;

    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    // A PNG or JPEG file (told by its first bytes); nothing when it cannot be read.
    static std::optional<Image> decodeFile(const std::string& fullPath);
    static std::optional<Image> decodePng(const std::string& bytes);
    static std::optional<Image> decodeJpeg(const std::string& bytes);

    // The pixel at (x, y) from the top left, as straight (not premultiplied) RGBA bytes.
    uint32_t straightRgbaAt(int x, int y) const;
};

}  // namespace engine
