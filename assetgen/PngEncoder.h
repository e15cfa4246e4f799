// Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

// Writes 8-bit RGB pictures as PNG files: one IDAT chunk holding a zlib stream of
// stored (uncompressed) deflate blocks, every scanline with filter 0.
class PngEncoder {
public:
    // `rgb` holds width × height × 3 bytes, rows top first.
    static std::string encode(std::uint32_t width, std::uint32_t height,
                              const std::vector<std::uint8_t>& rgb);

    static std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);
    static std::uint32_t adler32(const std::uint8_t* data, std::size_t size);
};

}  // namespace assetgen
