/*
 * Reads a PNG's pixel size from its first 24 bytes, decoding no pixels, and gives nothing when
 * those bytes are short, of another format or name a zero side.
 */
#include "engine/textures/ImageSize.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace engine {

namespace {

// PNG stores integers high byte first: 0, 0, 1, 2 gives 256 + 2 = 258 on any host.
uint32_t readBigEndian(const unsigned char* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           uint32_t{bytes[3]};
}

}  // namespace

std::optional<Size> readImageSize(const std::string& fullPath) {
    // signature, then the first chunk: length, "IHDR", width, height
    constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::array<unsigned char, 24> header{};
    std::ifstream in(fullPath, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) {
        return std::nullopt;
    }
    // Bytes 8 to 11, between the two, hold the chunk's length and are not compared.
    if (std::memcmp(header.data(), kPngSignature, sizeof(kPngSignature)) != 0 ||
        std::memcmp(header.data() + 12, "IHDR", 4) != 0) {
        return std::nullopt;
    }
    const uint32_t width = readBigEndian(header.data() + 16);
    const uint32_t height = readBigEndian(header.data() + 20);
    if (width == 0 || height == 0) {
        return std::nullopt;
    }
    return Size(static_cast<float>(width), static_cast<float>(height));
}

}  // namespace engine
