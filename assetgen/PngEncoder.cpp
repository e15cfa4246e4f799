/*
 * Builds a complete PNG file in memory from RGB pixels. encode() puts a filter byte before each
 * row, packs the rows into a zlib stream, and frames header, stream and end mark through
 * appendChunk(). The stream comes from zlib or is written by hand as stored blocks, which also
 * step in when compression fails. Each chunk carries a CRC-32, and the hand-written stream closes
 * with an Adler-32 of the rows.
 */
#include "PngEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace assetgen {

namespace {

void appendBigEndian(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value >> 24);
    out += static_cast<char>(value >> 16);
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
}

// The length counts the data alone while the CRC covers type and data, so those two are joined
// first. Empty data still gives a full 12-byte chunk.
void appendChunk(std::string& out, const char type[4], const std::string& data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::string typed(type, 4);
    typed += data;
    out += typed;
    appendBigEndian(
        out, PngEncoder::crc32(reinterpret_cast<const std::uint8_t*>(typed.data()), typed.size()));
}

}  // namespace

std::uint32_t PngEncoder::crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    // Built once, on the first call; C++ makes that initialisation thread-safe.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    // Inverting on entry and exit lets a previous result be passed as `crc` to continue over
    // further data.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    }
    return ~crc;
}

std::uint32_t PngEncoder::adler32(const std::uint8_t* data, std::size_t size) {
    // The single byte 97 gives a = 98 and b = 98, so 0x00620062. Reducing at each step keeps both
    // sums within 16 bits.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::size_t i = 0; i < size; ++i) {
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

std::string PngEncoder::encode(std::uint32_t width, std::uint32_t height,
                               const std::vector<std::uint8_t>& rgb, bool compress) {
    std::string raw;
    std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    raw.reserve((rowBytes + 1) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        raw += '\0';  // filter: none
        // `rgb` must hold all `height` rows, as its size is not consulted here.
        raw.append(reinterpret_cast<const char*>(rgb.data()) + y * rowBytes, rowBytes);
    }

    std::string zlib;
    if (compress) {
        // An upper bound going in; compress2 replaces it with the real length.
        uLongf size = compressBound(static_cast<uLong>(raw.size()));
        zlib.resize(size);
        if (compress2(reinterpret_cast<Bytef*>(zlib.data()), &size,
                      reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                      Z_BEST_COMPRESSION) == Z_OK) {
            zlib.resize(size);
        } else {
            zlib.clear();
        }
    }
    if (zlib.empty()) {
        zlib += static_cast<char>(0x78);  // deflate, 32 KiB window
        zlib += static_cast<char>(0x01);  // check bits for 0x78, no dictionary
        // A stored block's length field has 16 bits. 70000 bytes become a block of 65535 and a
        // last one of 4465.
        const std::size_t kMaxStored = 65535;
        std::size_t offset = 0;
        // The body runs at least once, so even an empty picture gets its final block.
        do {
            std::size_t length = std::min(kMaxStored, raw.size() - offset);
            bool last = offset + length == raw.size();
            zlib += static_cast<char>(last ? 1 : 0);  // BFINAL, BTYPE 00
            // Length and its complement go low byte first, unlike the big-endian checksum that
            // ends the stream.
            zlib += static_cast<char>(length & 0xff);
            zlib += static_cast<char>(length >> 8);
            zlib += static_cast<char>(~length & 0xff);
            zlib += static_cast<char>((~length >> 8) & 0xff);
            zlib.append(raw, offset, length);
            offset += length;
        } while (offset < raw.size());
        appendBigEndian(zlib,
                        adler32(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()));
    }

    std::string header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header += static_cast<char>(8);  // bits per sample
    header += static_cast<char>(2);  // colour type: RGB
    header += '\0';                  // compression
    header += '\0';                  // filter method
    header += '\0';                  // no interlace

    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", zlib);
    appendChunk(png, "IEND", std::string());
    return png;
}

}  // namespace assetgen
