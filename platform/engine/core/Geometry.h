// Any thread: plain values.
#pragma once

#include <algorithm>
#include <cstdint>

namespace engine {

// A pair of floats, zero by default, used for positions and offsets alike. The operators return a
// new value and leave their operands as they were.
struct Vec2 {
    float x = 0;
    float y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float xValue, float yValue) : x(xValue), y(yValue) {}

    constexpr Vec2 operator+(const Vec2& other) const { return {x + other.x, y + other.y}; }
    constexpr Vec2 operator-(const Vec2& other) const { return {x - other.x, y - other.y}; }
    constexpr Vec2 operator*(float factor) const { return {x * factor, y * factor}; }
    // Compares both floats exactly, with no tolerance, so results reached by different arithmetic
    // may differ in the last bit and count as unequal.
    constexpr bool operator==(const Vec2& other) const = default;
};

struct Size {
    float width = 0;
    float height = 0;

    constexpr Size() = default;
    constexpr Size(float widthValue, float heightValue) : width(widthValue), height(heightValue) {}

    constexpr bool operator==(const Size& other) const = default;
};

struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    // The last two arguments are a size, not a second corner: (10, 20, 30, 40) spans x from 10 to
    // 40 and y from 20 to 60.
    constexpr Rect(float x, float y, float width, float height)
        : origin(x, y), size(width, height) {}
    constexpr bool operator==(const Rect& other) const = default;

    constexpr float getMinX() const { return origin.x; }
    constexpr float getMaxX() const { return origin.x + size.width; }
    constexpr float getMinY() const { return origin.y; }
    constexpr float getMaxY() const { return origin.y + size.height; }
    constexpr Vec2 getCenter() const {
        return {origin.x + size.width / 2, origin.y + size.height / 2};
    }
    // edges count as inside
    constexpr bool containsPoint(const Vec2& point) const {
        // Two rectangles that share an edge both contain a point on it. With a negative width or
        // height the maximum lies below the minimum, so no point is inside.
        return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() &&
               point.y <= getMaxY();
    }

    // The rectangle spanned by two corners given in any order.
    static constexpr Rect fromCorners(const Vec2& a, const Vec2& b) {
        // Corners (5, 1) and (2, 7) give the minimum (2, 1) and the size 3 by 6, so the corner
        // order cannot make the size negative.
        const float minX = std::min(a.x, b.x);
        const float minY = std::min(a.y, b.y);
        return {minX, minY, std::max(a.x, b.x) - minX, std::max(a.y, b.y) - minY};
    }
};

// Red, green, blue and alpha, each 0..1.
struct Color4F {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;

    constexpr bool operator==(const Color4F& other) const = default;
};

// Red, green and blue, each 0..255: the tint of a node.
struct Color3B {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;

    constexpr bool operator==(const Color3B& other) const = default;

    // Only declared here, because the type is still incomplete inside its own body; the values
    // follow below the struct.
    static const Color3B WHITE;
    static const Color3B BLACK;
};

inline constexpr Color3B Color3B::WHITE{255, 255, 255};
inline constexpr Color3B Color3B::BLACK{0, 0, 0};

// Red, green, blue and alpha, each 0..255.
struct Color4B {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    uint8_t a = 255;

    constexpr Color4B() = default;
    constexpr Color4B(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
        : r(red), g(green), b(blue), a(alpha) {}
    // Explicit, so that a tint does not become a colour with alpha unnoticed; it is opaque unless
    // told otherwise.
    constexpr explicit Color4B(const Color3B& color, uint8_t alpha = 255)
        : r(color.r), g(color.g), b(color.b), a(alpha) {}
    constexpr bool operator==(const Color4B& other) const = default;

    static const Color4B WHITE;
    static const Color4B BLACK;
};

inline constexpr Color4B Color4B::WHITE{255, 255, 255, 255};
inline constexpr Color4B Color4B::BLACK{0, 0, 0, 255};

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

}  // namespace engine
