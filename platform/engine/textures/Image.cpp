#include "engine/textures/Image.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared first
#include <jpeglib.h>
#include <cstdio>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {

namespace {

constexpr size_t kMaxFileBytes = 64 * 1024 * 1024;

bool sizeAllowed(int64_t width, int64_t height, const Image::Limits& limits) {
    return width > 0 && height > 0 && width <= limits.maxSide && height <= limits.maxSide &&
           width * height <= limits.maxPixels;
}

uint32_t premultiplied(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    auto scale = [a](uint8_t c) { return static_cast<uint32_t>((c * a + 127) / 255); };
    return (uint32_t{a} << 24) | (scale(r) << 16) | (scale(g) << 8) | scale(b);
}

// libpng reports a broken file by jumping back to the decode's start; its messages are not
// ours to print.
void onPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

struct PngSource {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

void readPngBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset) {
        png_error(png, "truncated");
    }
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// Straight RGBA bytes written by libpng over the pixel they become, turned into that pixel.
// Each pixel's bytes are read before its word is written, so one buffer holds both.
void premultiplyInPlace(uint32_t* pixels, size_t count) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes + i * 4;
        pixels[i] = premultiplied(p[0], p[1], p[2], p[3]);
    }
}

// Premultiplied pixels of any colour type and depth, through libpng's own transforms. The
// samples are taken as they stand (16 bits rounded to 8), as other decoders take them; the
// simplified reader would take a 16-bit file without a gamma chunk for linear light. libpng
// writes each row's straight RGBA bytes into the row's own pixels, premultiplied there as
// soon as the row is complete (an interlaced file once its last pass is in): the decoded
// picture needs no second buffer.
// Plain C state only between setjmp and longjmp: the buffers are the caller's.
bool decodePngInto(const std::string& bytes, const Image::Limits& limits,
                   std::vector<uint32_t>& pixels, std::vector<png_bytep>& rows, int& width,
                   int& height) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, readPngBytes);
    png_set_user_limits(png, static_cast<png_uint_32>(limits.maxSide),
                        static_cast<png_uint_32>(limits.maxSide));
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    if (!sizeAllowed(w, h, limits)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const int colourType = png_get_color_type(png, info);
    // palettes, low depths and a transparent colour become 8-bit samples with alpha
    png_set_expand(png);
    png_set_scale_16(png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0) {
        png_set_gray_to_rgb(png);
    }
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    pixels.resize(static_cast<size_t>(w) * h);
    auto rowAt = [&pixels, w](png_uint_32 y) { return pixels.data() + static_cast<size_t>(y) * w; };
    if (passes == 1) {
        for (png_uint_32 y = 0; y < h; ++y) {
            png_read_row(png, reinterpret_cast<png_bytep>(rowAt(y)), nullptr);
            premultiplyInPlace(rowAt(y), w);
        }
    } else {
        rows.resize(h);
        for (png_uint_32 y = 0; y < h; ++y) {
            rows[y] = reinterpret_cast<png_bytep>(rowAt(y));
        }
        png_read_image(png, rows.data());
        for (png_uint_32 y = 0; y < h; ++y) {
            premultiplyInPlace(rowAt(y), w);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void onJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void onJpegMessage(j_common_ptr) {}

// Plain C state only between setjmp and longjmp: nothing here has a destructor to skip.
// Three bytes a pixel (RGB), or four (CMYK) when `cmyk` comes back true.
bool decodeJpegInto(const std::string& bytes, const Image::Limits& limits,
                    std::vector<uint8_t>& rgb, int& width, int& height, bool& cmyk,
                    bool& inverted) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onJpegError;
    error.manager.output_message = onJpegMessage;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
        !sizeAllowed(info.image_width, info.image_height, limits)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // libjpeg turns YCCK into CMYK but neither into RGB
    cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // what Adobe's programs write (every YCCK file, most CMYK ones) holds inverted inks
    inverted = info.saw_Adobe_marker != 0;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    const int components = cmyk ? 4 : 3;
    if (info.output_components != components || !sizeAllowed(width, height, limits)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb.data() + static_cast<size_t>(info.output_scanline) * width * components;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

std::optional<Image> Image::decodeFile(const std::string& fullPath, const Limits& limits) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length <= 0 || static_cast<size_t>(length) > kMaxFileBytes) {
        return std::nullopt;
    }
    in.seekg(0);
    std::string bytes(static_cast<size_t>(length), '\0');
    if (!in.read(bytes.data(), length)) {
        return std::nullopt;
    }
    if (bytes.size() >= 8 &&
        png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0) {
        return decodePng(bytes, limits);
    }
    if (bytes.size() >= 3 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
        static_cast<uint8_t>(bytes[1]) == 0xD8 && static_cast<uint8_t>(bytes[2]) == 0xFF) {
        return decodeJpeg(bytes, limits);
    }
    return std::nullopt;
}

std::optional<Image> Image::decodePng(const std::string& bytes, const Limits& limits) {
    Image image;
    std::vector<png_bytep> rows;
    if (!decodePngInto(bytes, limits, image.pixels, rows, image.width, image.height)) {
        return std::nullopt;
    }
    return image;
}

std::optional<Image> Image::decodeJpeg(const std::string& bytes, const Limits& limits) {
    std::vector<uint8_t> rgb;
    int width = 0;
    int height = 0;
    bool cmyk = false;
    bool inverted = false;
    if (!decodeJpegInto(bytes, limits, rgb, width, height, cmyk, inverted)) {
        return std::nullopt;
    }
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        if (!cmyk) {
            const uint8_t* p = rgb.data() + i * 3;
            image.pixels[i] = premultiplied(p[0], p[1], p[2], 255);
            continue;
        }
        // each colour is what its ink and the black leave of the paper
        const uint8_t* p = rgb.data() + i * 4;
        auto paper = [inverted](uint8_t ink) { return inverted ? ink : uint8_t(255 - ink); };
        const uint32_t k = paper(p[3]);
        auto channel = [&](uint8_t ink) {
            return static_cast<uint8_t>((paper(ink) * k + 127) / 255);
        };
        image.pixels[i] = premultiplied(channel(p[0]), channel(p[1]), channel(p[2]), 255);
    }
    return image;
}

uint32_t Image::straightRgbaAt(int x, int y) const {
    const uint32_t pixel = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
    const uint32_t a = pixel >> 24;
    auto unscale = [a](uint32_t c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
    const uint32_t r = unscale((pixel >> 16) & 0xFF);
    const uint32_t g = unscale((pixel >> 8) & 0xFF);
    const uint32_t b = unscale(pixel & 0xFF);
    return (r << 24) | (g << 16) | (b << 8) | a;
}

}  // namespace engine
