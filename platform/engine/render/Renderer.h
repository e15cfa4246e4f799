// Main thread only.
#pragma once

#include <string>

namespace engine {

class DrawNode;
class GLView;
class Label;
class Node;
struct ImageDraw;

// Draws the running scene into a frame. The walk over the tree (transforms, z order,
// visibility, opacity, tint, clipping) is the backend's; each node draws its own
// content through the calls below, in its local space (origin at the bottom left of
// its content, y up).
class Renderer {
public:
    virtual ~Renderer() = default;

    // One frame: the scene as the view shows it, into an image of the view's frame size.
    virtual void drawFrame(Node& scene, const GLView& view) = 0;
    virtual bool hasFrame() const = 0;
    // Whether the last drawFrame changed the frame's pixels; a renderer that always
    // draws answers true.
    virtual bool lastFrameChanged() const { return true; }
    // The last frame as a PNG file; false when none was drawn or the file cannot be written.
    virtual bool writeFramePng(const std::string& path) const = 0;

    virtual void drawImage(const ImageDraw& image) = 0;
    virtual void drawLabel(const Label& label) = 0;
    virtual void drawShapes(const DrawNode& shapes) = 0;
};

}  // namespace engine
