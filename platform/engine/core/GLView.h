// Main thread only.
#pragma once

#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

namespace engine {

enum class ResolutionPolicy {
    // the design area is stretched to the frame on each axis
    ExactFit,
    // scaled uniformly until it covers the whole frame; what overflows is cut off
    NoBorder,
    // scaled uniformly until it fits inside the frame; the rest stays empty
    ShowAll,
};

// What the rendering surface is asked to carry; handed over before the view exists.
struct GLContextAttrs {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
    int multisamplingCount = 0;
};

// The view onto the device surface: the frame (the surface in pixels) and the design
// resolution that scenes are laid out in.
class GLView : public Ref {
public:
    // A view on a surface of the default frame size.
    static GLView* create(const std::string& viewName);
    static GLView* createWithFrameSize(const std::string& viewName, const Size& frameSize);

    // The frame size a view gets when nothing says otherwise.
    static void setDefaultFrameSize(const Size& frameSize);
    static Size getDefaultFrameSize();

    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

    const std::string& getViewName() const { return m_viewName; }

    // Keeps the design resolution and its policy, recomputing the scale.
    void setFrameSize(float width, float height);
    const Size& getFrameSize() const { return m_frameSize; }

    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return m_designSize; }
    ResolutionPolicy getResolutionPolicy() const { return m_policy; }

    // Frame pixels per design point.
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }

    // The part of the design area that the frame shows, in design points.
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    // A frame pixel (origin top left, y down) as a design point (origin bottom left, y up).
    Vec2 convertFramePointToDesign(const Vec2& framePoint) const;

private:
    GLView(std::string viewName, const Size& frameSize);
    void updateScale();

    std::string m_viewName;
    Size m_frameSize;
    Size m_designSize;
    ResolutionPolicy m_policy = ResolutionPolicy::ExactFit;
    float m_scaleX = 1;
    float m_scaleY = 1;
};

}  // namespace engine
