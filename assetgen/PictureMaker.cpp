/*
 * Computes a simple head picture pixel by pixel from each position's distance to a few circles.
 * head() takes a ground colour from the seed through hue(), chooses ground, skin or feature colour
 * for each pixel, and stores it with put(). The same seed and size give the same bytes.
 */
#include "PictureMaker.h"

#include <cmath>

namespace assetgen {

namespace {

struct Colour {
    std::uint8_t r, g, b;
};

// A bright colour around the wheel.
Colour hue(double turn) {
    // Whole turns drop out, and the rest falls in one of six sectors: 1.25 gives h = 1.5, sector 1
    // and x = 0.5, so the colour is (150, 240, 60).
    double h = (turn - std::floor(turn)) * 6;
    double x = 1 - std::fabs(std::fmod(h, 2.0) - 1);
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
        case 0:
            r = 1, g = x;
            break;
        case 1:
            r = x, g = 1;
            break;
        case 2:
            g = 1, b = x;
            break;
        case 3:
            g = x, b = 1;
            break;
        case 4:
            r = x, b = 1;
            break;
        default:
            r = 1, b = x;
            break;
    }
    auto level = [](double v) { return static_cast<std::uint8_t>(60 + v * 180); };
    return {level(r), level(g), level(b)};
}

void put(std::vector<std::uint8_t>& pixels, int width, int x, int y, Colour c) {
    std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    pixels[at] = c.r;
    pixels[at + 1] = c.g;
    pixels[at + 2] = c.b;
}

}  // namespace

std::vector<std::uint8_t> PictureMaker::head(std::uint32_t seed, int size) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 3);
    // Seeds 1000 apart share a ground colour.
    Colour ground = hue((seed % 1000) / 1000.0);
    Colour skin{245, 205, 170};
    Colour feature{60, 40, 30};
    double c = size / 2.0, face = size * 0.36, eye = size * 0.05;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double dx = x - c, dy = y - c;
            Colour colour = ground;
            if (dx * dx + dy * dy < face * face) {
                colour = skin;
                // Using |dx| mirrors one eye onto both sides. At size 100 the eyes sit 13 either
                // side of the centre and 8 above it, with radius 5.
                double ex = std::fabs(dx) - size * 0.13, ey = dy + size * 0.08;
                bool onEye = ex * ex + ey * ey < eye * eye;
                double mouth = std::sqrt(dx * dx + (dy + size * 0.02) * (dy + size * 0.02));
                // The mouth is the lower part of a ring: at size 100, radius 16 to 20, kept where
                // dy exceeds 6.
                bool onMouth = dy > size * 0.06 && std::fabs(mouth - size * 0.18) < size * 0.02;
                if (onEye || onMouth) {
                    colour = feature;
                }
            }
            put(pixels, size, x, y, colour);
        }
    }
    return pixels;
}

}  // namespace assetgen
