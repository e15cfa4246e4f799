// Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

// Writes 8-bit RGB pictures as PNG files: one IDAT chunk holding a zlib stream, every
// scanline with filter 0.
class PngEncoder {
public:
    // `rgb` holds width × height × 3 bytes, rows top first. Stored (uncompressed) deflate
    // blocks unless `compress`: then zlib's deflate, for the larger pictures.
    static std::string encode(std::uint32_t width, std::uint32_t height,
                              const std::vector<std::uint8_t>& rgb, bool compress = false);

    static std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);
    static std::uint32_t adler32(const std::uint8_t* data, std::size_t size);
};

}  // namespace assetgen
