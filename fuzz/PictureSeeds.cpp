// Writes the picture targets' seed inputs into a folder, one subfolder a target: pictures of
// every PNG colour type and depth and of every JPEG colour space, and the cover that
// declared 8192 x 4096 (small on disk, 128 MB decoded) that the engine refuses. They are
// made by the build, as the app's artwork is, rather than kept in the tree.
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "TestImages.h"

namespace {

using enginetest::InkJpeg;
using enginetest::PngFixture;

// PNG stores 16-bit samples high byte first, whatever the machine's own order: 0x1234 becomes
// 0x12, 0x34, and a row of eight samples takes 16 bytes.
std::vector<uint8_t> samples16(std::initializer_list<uint16_t> values) {
    std::vector<uint8_t> row;
    for (uint16_t value : values) {
        row.push_back(static_cast<uint8_t>(value >> 8));
        row.push_back(static_cast<uint8_t>(value & 0xFF));
    }
    return row;
}

// Each row holds packed bytes, not pixels, so its length must match width, channels and depth: 4
// RGB pixels at depth 8 need 12 bytes, 8 grey pixels at depth 1 need one. The height is the row
// count, read before rows is moved from.
PngFixture fixture(int width, int colourType, int bitDepth,
                   std::vector<std::vector<uint8_t>> rows) {
    PngFixture made;
    made.width = width;
    made.height = static_cast<int>(rows.size());
    made.colourType = colourType;
    made.bitDepth = bitDepth;
    made.rows = std::move(rows);
    return made;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::string image = std::string(argv[1]) + "/image/";
    const std::string header = std::string(argv[1]) + "/image_size/";
    std::filesystem::create_directories(image);
    std::filesystem::create_directories(header);
    bool written = true;
    // The write stands left of && so that a picture is still attempted after an earlier one
    // failed, while written stays false once anything has failed.
    auto png = [&](const std::string& name, const PngFixture& made, bool forHeader) {
        written = enginetest::writePngFixture(image + name, made) && written;
        if (forHeader) {
            written = enginetest::writePngFixture(header + name, made) && written;
        }
    };

    // A 4 x 4 gradient, red rising with x and green with y: the pixel at x 3, y 2 is (180, 120,
    // 128).
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < 4; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < 4; ++x) {
            row.insert(row.end(), {uint8_t(x * 60), uint8_t(y * 60), 128});
        }
        rows.push_back(row);
    }
    PngFixture rgb = fixture(4, PNG_COLOR_TYPE_RGB, 8, rows);
    png("rgb8.png", rgb, true);
    rgb.interlaced = true;
    png("rgb8_interlaced.png", rgb, false);
    // Two RGBA pixels a row, the first row opaque and then about half transparent. The second
    // row's samples all have a high byte of 0, so they vanish if only that byte is kept.
    png("rgba16.png",
        fixture(2, PNG_COLOR_TYPE_RGB_ALPHA, 16,
                {samples16({0x8080, 0x4040, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0x8080}),
                 samples16({1, 2, 3, 4, 5, 6, 7, 8})}),
        true);
    png("rgb16_no_gama.png",
        fixture(2, PNG_COLOR_TYPE_RGB, 16,
                {samples16({0x8080, 0x8080, 0x8080, 0x4040, 0x4040, 0x4040})}),
        false);
    png("grey1.png", fixture(8, PNG_COLOR_TYPE_GRAY, 1, {{0xA5}, {0x5A}}), false);
    png("grey_alpha16.png",
        fixture(2, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {samples16({0x4040, 0xFFFF, 0xFFFF, 0x8080})}),
        false);
    // The key matches the first pixel alone; the 8 beside it differs by one and must stay opaque.
    PngFixture keyed = fixture(3, PNG_COLOR_TYPE_GRAY, 8, {{7, 8, 255}});
    keyed.colourKey = true;
    keyed.key.gray = 7;
    png("grey8_trns.png", keyed, false);
    PngFixture palette = fixture(3, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1, 2}, {2, 1, 0}});
    palette.palette = {{10, 20, 30}, {200, 100, 50}, {0, 0, 255}};
    // Alpha goes by palette index: entry 0 is opaque, 1 fully transparent, 2 about half.
    palette.paletteAlpha = {255, 0, 128};
    png("palette_trns.png", palette, true);
    // At one bit a pixel, 8192 pixels pack into 1024 bytes, and the repeated byte compresses well.
    // Decoded at four bytes a pixel, 8192 x 4096 comes to 134,217,728 bytes.
    png("declares_8192x4096.png",
        fixture(8192, PNG_COLOR_TYPE_GRAY, 1,
                std::vector<std::vector<uint8_t>>(4096, std::vector<uint8_t>(1024, 0x55))),
        true);

    const uint8_t ink[4] = {0, 128, 255, 64};
    // The chain stops at the first JPEG that fails, and written comes last to carry over a PNG
    // failure.
    written = enginetest::writeInkJpeg(image + "cmyk_plain.jpg", 8, 8, InkJpeg::PlainCmyk, ink) &&
              enginetest::writeInkJpeg(image + "cmyk_adobe.jpg", 8, 8, InkJpeg::AdobeCmyk, ink) &&
              enginetest::writeInkJpeg(image + "ycck_adobe.jpg", 8, 8, InkJpeg::AdobeYcck, ink) &&
              enginetest::writeSolidJpeg(image + "rgb.jpg", 8, 8, {20, 40, 230, 255}) && written;
    // the build's mark that the seeds are there
    std::ofstream(std::string(argv[1]) + "/.made") << "seeds\n";
    return written ? 0 : 1;
}
