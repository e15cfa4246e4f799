// Main thread only.
#pragma once

#include <functional>

#include "engine/nodes/Node.h"
#include "engine/touch/Touch.h"

namespace engine {

class TouchListener;

// The touch phases a widget reports, numbered as the system expects them.
enum class TouchEventType {
    Began = 0,
    Moved = 1,
    Ended = 2,
    // the finger lifted outside the widget, or the system took the touch away
    Canceled = 3,
};

// A node that takes touches on its content rectangle and reports their phases to
// one touch event callback. It swallows the touches it takes.
class Widget : public Node {
public:
    using TouchEventCallback = std::function<void(Ref* sender, TouchEventType type)>;

    bool init() override;

    // Replaces the callback set before.
    void addTouchEventListener(TouchEventCallback callback);
    bool hasTouchEventListener() const { return static_cast<bool>(m_touchEventCallback); }

    void setTouchEnabled(bool enabled) { m_touchEnabled = enabled; }
    bool isTouchEnabled() const { return m_touchEnabled; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // A finger is down on the widget.
    bool isHighlighted() const { return m_highlighted; }

    // A point of the scene falls on the widget's content.
    bool hitTest(const Vec2& worldPoint) const;

protected:
    Widget() = default;

    // The widget's touch handlers; a subclass overrides them and chains to these.
    virtual bool onTouchBegan(const Touch& touch);
    virtual void onTouchMoved(const Touch& touch);
    virtual void onTouchEnded(const Touch& touch);
    virtual void onTouchCancelled(const Touch& touch);

private:
    void report(TouchEventType type);

    TouchEventCallback m_touchEventCallback;
    bool m_touchEnabled = true;
    bool m_enabled = true;
    bool m_highlighted = false;
};

}  // namespace engine
