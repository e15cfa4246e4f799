/*
 * Records shapes in a list, each with its own width and colour, and hands the whole node to the
 * renderer to be drawn.
 */
#include "engine/nodes/DrawNode.h"

#include "engine/render/Renderer.h"

namespace engine {

DrawNode* DrawNode::create(float lineWidth) {
    auto* node = new DrawNode();
    node->m_lineWidth = lineWidth;
    return finishCreate(node, node->init());
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    markDrawChanged();
    m_shapes.push_back({Shape::Kind::SolidRect, origin, destination, 0, color});
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    markDrawChanged();
    // The width is copied into the shape, so a later setLineWidth leaves it as it is.
    m_shapes.push_back({Shape::Kind::Rect, origin, destination, m_lineWidth, color});
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    drawLine(from, to, color, m_lineWidth);
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color, float width) {
    markDrawChanged();
    m_shapes.push_back({Shape::Kind::Line, from, to, width, color});
}

void DrawNode::drawDot(const Vec2& centre, float radius, const Color4F& color) {
    markDrawChanged();
    // A dot reuses the line fields: both ends are the centre, and the width holds the radius.
    m_shapes.push_back({Shape::Kind::Dot, centre, centre, radius, color});
}

void DrawNode::draw(Renderer& renderer) {
    renderer.drawShapes(*this);
}

}  // namespace engine
