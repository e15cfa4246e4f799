/*
 * Turns raw touches on a node into highlight changes and reports to one callback. init registers a
 * listener that forwards each touch phase to the matching virtual handler. A handler updates the
 * highlight first and reports last, so the callback sees the new state.
 */
#include "engine/ui/Widget.h"

#include "engine/touch/TouchListener.h"

namespace engine {

bool Widget::init() {
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint({0.5f, 0.5f});
    TouchListener* listener = TouchListener::create();
    // The lambdas call the virtual handlers, so a subclass's override runs without registering a
    // listener of its own.
    listener->onTouchBegan = [this](const Touch& touch) { return onTouchBegan(touch); };
    listener->onTouchMoved = [this](const Touch& touch) { onTouchMoved(touch); };
    listener->onTouchEnded = [this](const Touch& touch) { onTouchEnded(touch); };
    listener->onTouchCancelled = [this](const Touch& touch) { onTouchCancelled(touch); };
    addTouchListener(listener);
    return true;
}

void Widget::addTouchEventListener(TouchEventCallback callback) {
    m_touchEventCallback = std::move(callback);
}

void Widget::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled) {
        m_highlighted = false;
    }
    markDrawChanged();
}

bool Widget::hitTest(const Vec2& worldPoint) const {
    const Size& size = getContentSize();
    // The point is taken into the node's own space, where the content starts at (0, 0), so the
    // node's position and anchor need no separate handling here.
    return Rect(0, 0, size.width, size.height).containsPoint(convertToNodeSpace(worldPoint));
}

bool Widget::onTouchBegan(const Touch& touch) {
    // Returning false declines the touch: no highlight and no report.
    if (!m_touchEnabled || !m_enabled || !hitTest(touch.location)) {
        return false;
    }
    m_highlighted = true;
    markDrawChanged();
    report(TouchEventType::Began);
    return true;
}

void Widget::onTouchMoved(const Touch& touch) {
    // The highlight follows the finger: it goes out when the finger slides off and returns when it
    // slides back.
    m_highlighted = hitTest(touch.location);
    markDrawChanged();
    report(TouchEventType::Moved);
}

void Widget::onTouchEnded(const Touch& touch) {
    m_highlighted = false;
    markDrawChanged();
    report(hitTest(touch.location) ? TouchEventType::Ended : TouchEventType::Canceled);
}

void Widget::onTouchCancelled(const Touch&) {
    m_highlighted = false;
    markDrawChanged();
    report(TouchEventType::Canceled);
}

void Widget::report(TouchEventType type) {
    if (!m_touchEventCallback) {
        return;
    }
    // the callback may remove the widget, or replace itself
    retain();
    auto callback = m_touchEventCallback;
    callback(this, type);
    release();
}

}  // namespace engine
