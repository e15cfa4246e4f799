// Main thread only.
#pragma once

#include <png.h>
// jpeglib.h needs FILE declared first
#include <jpeglib.h>
#include <cstdio>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace enginetest {

// Straight RGBA bytes.
struct Rgba {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};

// A PNG of `width` x `height` pixels, each from `colourAt(x, y)`.
template <typename ColourAt>
inline bool writePng(const std::string& path, int width, int height, ColourAt colourAt) {
    // Both sides are widened before the product is taken, so a large picture does not overflow
    // int.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgba c = colourAt(x, y);
            // Four bytes a pixel, rows without gaps: in a picture 10 wide, pixel (3, 2) starts at
            // (2 * 10 + 3) * 4 = 92.
            uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    png_image image;
    // libpng's simplified interface wants the structure zeroed and its version set before use.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // The first 0 leaves the conversion to 8 bits off, the second is a row stride that means
    // tightly packed rows, and no colour map is needed for RGBA. libpng returns 0 on failure.
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

inline bool writeSolidPng(const std::string& path, int width, int height, Rgba colour) {
    return writePng(path, width, height, [colour](int, int) { return colour; });
}

// A JPEG of one colour, at high quality.
inline bool writeSolidJpeg(const std::string& path, int width, int height, Rgba colour) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler has to be in place before jpeg_create_compress, which can already report
    // errors. The standard one ends the process on a fatal error, so false comes back only when
    // the file cannot be opened.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before; the quality comes after,
    // because the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // JPEG has no alpha, so colour.a is dropped. One row is enough, as it is written again for
    // each line.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        row[x * 3] = colour.r;
        row[x * 3 + 1] = colour.g;
        row[x * 3 + 2] = colour.b;
    }
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return true;
}

// A PNG written through libpng's own writer, as other programs make them: any colour type
// and depth, rows of raw samples (16-bit ones big-endian, as PNG keeps them).
struct PngFixture {
    int width = 0;
    int height = 0;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    // One entry a row, packed at bitDepth: eight pixels of 1 bit share a byte, and a 16-bit RGB
    // pixel takes six.
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_color> palette;
    std::vector<uint8_t> paletteAlpha;  // tRNS of a palette
    bool colourKey = false;             // tRNS of a grey or colour picture
    png_color_16 key{};
    double gamma = 0;  // a gAMA chunk when not 0
};

inline bool writePngFixture(const std::string& path, const PngFixture& fixture) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no handlers given, libpng reports a fatal error by jumping back here, so this has to
    // stand before the writing calls. The file is closed and the caller gets false.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(fixture.width),
                 static_cast<png_uint_32>(fixture.height), fixture.bitDepth, fixture.colourType,
                 fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The optional chunks have to be set before png_write_info, which writes them ahead of the
    // pixels.
    if (!fixture.palette.empty()) {
        png_set_PLTE(png, info, fixture.palette.data(), static_cast<int>(fixture.palette.size()));
    }
    if (!fixture.paletteAlpha.empty()) {
        png_set_tRNS(png, info, fixture.paletteAlpha.data(),
                     static_cast<int>(fixture.paletteAlpha.size()), nullptr);
    }
    if (fixture.colourKey) {
        png_set_tRNS(png, info, nullptr, 0, &fixture.key);
    }
    if (fixture.gamma != 0) {
        png_set_gAMA(png, info, fixture.gamma);
    }
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (const std::vector<uint8_t>& row : fixture.rows) {
        rows.push_back(const_cast<png_bytep>(row.data()));
    }
    // libpng reads one pointer for each of the rows promised in the header, so fixture.rows must
    // hold at least height entries. For an interlaced picture it goes over them once a pass.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

// A JPEG of one ink mix, four samples a pixel: plain CMYK with no Adobe marker, or as Adobe's
// programs write them, inverted, as CMYK or as YCCK.
enum class InkJpeg { PlainCmyk, AdobeCmyk, AdobeYcck };

inline bool writeInkJpeg(const std::string& path, int width, int height, InkJpeg kind,
                         const uint8_t ink[4]) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    // The samples handed in are CMYK for the three kinds; for YCCK the library converts them as it
    // writes.
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_set_colorspace(&info, kind == InkJpeg::AdobeYcck ? JCS_YCCK : JCS_CMYK);
    // This has to follow jpeg_set_colorspace, which turns the marker on for both ink colour
    // spaces.
    info.write_Adobe_marker = kind == InkJpeg::PlainCmyk ? FALSE : TRUE;
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 4; ++c) {
            // Inverted means that full ink is 0: an ink of 64 is stored as 191 and no ink as 255.
            row[x * 4 + c] = kind == InkJpeg::PlainCmyk ? ink[c] : uint8_t(255 - ink[c]);
        }
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return true;
}

}  // namespace enginetest
