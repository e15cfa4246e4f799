// Main thread only.
#pragma once

namespace engine {

class DrawNode;
class Label;
struct ImageDraw;

// Draws a node tree into a frame. The walk over the tree (transforms, z order,
// visibility, opacity, tint, clipping) is the backend's; each node draws its own
// content through the calls below, in its local space (origin at the bottom left of
// its content, y up).
class Renderer {
public:
    virtual ~Renderer() = default;

    virtual void drawImage(const ImageDraw& image) = 0;
    virtual void drawLabel(const Label& label) = 0;
    virtual void drawShapes(const DrawNode& shapes) = 0;
};

}  // namespace engine
