/*
 * Maps between the frame, in its own pixels, and the design area the app lays out in. The two
 * sizes and the policy determine a scale per axis, recomputed whenever one of them is set, and the
 * visible area and point conversion are worked out from it on demand. The default frame size and
 * the context attributes are shared by all views.
 */
#include "engine/core/GLView.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {

Size g_defaultFrameSize{960, 640};
GLContextAttrs g_contextAttrs;

}  // namespace

GLView* GLView::create(const std::string& viewName) {
    return createWithFrameSize(viewName, g_defaultFrameSize);
}

GLView* GLView::createWithFrameSize(const std::string& viewName, const Size& frameSize) {
    auto* view = new GLView(viewName, frameSize);
    // A frame with a zero or negative side is reported to finishCreate as a failed start.
    return finishCreate(view, frameSize.width > 0 && frameSize.height > 0);
}

void GLView::setDefaultFrameSize(const Size& frameSize) {
    g_defaultFrameSize = frameSize;
}

Size GLView::getDefaultFrameSize() {
    return g_defaultFrameSize;
}

void GLView::setGLContextAttrs(const GLContextAttrs& attrs) {
    g_contextAttrs = attrs;
}

GLContextAttrs GLView::getGLContextAttrs() {
    return g_contextAttrs;
}

GLView::GLView(std::string viewName, const Size& frameSize)
    : m_viewName(std::move(viewName)), m_frameSize(frameSize), m_designSize(frameSize) {}

void GLView::setFrameSize(float width, float height) {
    m_frameSize = Size(width, height);
    updateScale();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // The scales divide by these sizes, so a bad size is ignored and the earlier one stays.
    if (width <= 0 || height <= 0) {
        return;
    }
    m_designSize = Size(width, height);
    m_policy = policy;
    updateScale();
}

// A 960x640 frame over a 480x400 design gives scales 2 and 1.6. ExactFit keeps both, NoBorder uses
// 2 for both axes and ShowAll uses 1.6.
void GLView::updateScale() {
    m_scaleX = m_frameSize.width / m_designSize.width;
    m_scaleY = m_frameSize.height / m_designSize.height;
    switch (m_policy) {
        case ResolutionPolicy::ExactFit:
            break;
        case ResolutionPolicy::NoBorder:
            m_scaleX = m_scaleY = std::max(m_scaleX, m_scaleY);
            break;
        case ResolutionPolicy::ShowAll:
            m_scaleX = m_scaleY = std::min(m_scaleX, m_scaleY);
            break;
    }
}

Size GLView::getVisibleSize() const {
    if (m_policy == ResolutionPolicy::NoBorder) {
        return {m_frameSize.width / m_scaleX, m_frameSize.height / m_scaleY};
    }
    return m_designSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (m_policy == ResolutionPolicy::NoBorder) {
        const Size visible = getVisibleSize();
        // In that example NoBorder shows 480x320 of the design, so the origin is (0, 40).
        return {(m_designSize.width - visible.width) / 2,
                (m_designSize.height - visible.height) / 2};
    }
    return {};
}

Vec2 GLView::convertFramePointToDesign(const Vec2& framePoint) const {
    // the frame's centre is the design area's centre under every policy
    const float x = (framePoint.x - m_frameSize.width / 2) / m_scaleX + m_designSize.width / 2;
    // Frame y grows downwards and design y upwards, hence the swapped subtraction. In that example
    // frame y 0 becomes 360, the top of the visible part.
    const float y = (m_frameSize.height / 2 - framePoint.y) / m_scaleY + m_designSize.height / 2;
    return {x, y};
}

}  // namespace engine
