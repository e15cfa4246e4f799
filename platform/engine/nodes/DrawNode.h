// Main thread only.
#pragma once

#include <vector>

#include "engine/nodes/Node.h"

namespace engine {

// Shapes drawn in the node's own space, in the order they were added.
class DrawNode : public Node {
public:
    struct Shape {
        enum class Kind { SolidRect, Rect, Line, Dot };
        Kind kind;
        Vec2 from;
        Vec2 to;      // the opposite corner of a rectangle; a dot's centre is `from`
        float width;  // a line's or an outline's width, a dot's radius
        Color4F color;
    };

    // `lineWidth` is the width of lines added without one.
    static DrawNode* create(float lineWidth = 1);

    void setLineWidth(float width) { m_lineWidth = width; }  // for shapes added later
    float getLineWidth() const { return m_lineWidth; }

    // A rectangle between two corners, filled.
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // Its outline, of the line width.
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color, float width);
    void drawDot(const Vec2& centre, float radius, const Color4F& color);
    void clear() {
        m_shapes.clear();
        markDrawChanged();
    }

    const std::vector<Shape>& getShapes() const { return m_shapes; }

    void draw(Renderer& renderer) override;

protected:
    DrawNode() = default;

private:
    std::vector<Shape> m_shapes;
    float m_lineWidth = 1;
};

}  // namespace engine
