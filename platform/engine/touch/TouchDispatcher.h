// Main thread only.
#pragma once

#include <map>
#include <vector>

#include "engine/touch/Touch.h"

namespace engine {

class Node;
class TouchListener;

// Hands touches to the listeners of the running scene, front to back in drawing
// order. The device glue, the desktop program and the tests feed it; points are in
// design points of the scene.
class TouchDispatcher {
public:
    TouchDispatcher() = default;
    TouchDispatcher(const TouchDispatcher&) = delete;
    TouchDispatcher& operator=(const TouchDispatcher&) = delete;
    ~TouchDispatcher();

    void touchBegan(int id, const Vec2& location);
    void touchMoved(int id, const Vec2& location);
    void touchEnded(int id, const Vec2& location);
    // The system took the touch away (the scene went, the app went to the background).
    void touchCancelled(int id);
    void cancelAllTouches();

    // A finger down and up again at one point.
    void tap(const Vec2& location, int id = 0);
    // A tap at the centre of the node as the scene shows it.
    void tapNode(const Node* node, int id = 0);
    static Vec2 centreOf(const Node* node);

    bool isTouchActive(int id) const { return m_touches.count(id) != 0; }

private:
    struct ActiveTouch {
        Touch touch;
        std::vector<TouchListener*> claimed;
    };

    ActiveTouch take(int id);
    static void releaseClaims(ActiveTouch& active);

    std::map<int, ActiveTouch> m_touches;
};

}  // namespace engine
