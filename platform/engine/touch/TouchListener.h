// Main thread only.
#pragma once

#include <functional>

#include "engine/core/Ref.h"
#include "engine/touch/Touch.h"

namespace engine {

class Node;

// Takes the touches of one finger at a time. A listener that answers true from
// onTouchBegan claims the touch and receives its moves and its end; when it
// swallows, listeners behind it never see the touch.
class TouchListener : public Ref {
public:
    static TouchListener* create();

    std::function<bool(const Touch&)> onTouchBegan;
    std::function<void(const Touch&)> onTouchMoved;
    std::function<void(const Touch&)> onTouchEnded;
    std::function<void(const Touch&)> onTouchCancelled;

    void setSwallowTouches(bool swallow) { m_swallowTouches = swallow; }
    bool isSwallowTouches() const { return m_swallowTouches; }

    // The node the listener belongs to; null once detached.
    Node* getOwner() const { return m_owner; }

private:
    friend class Node;
    TouchListener() = default;
    void setOwner(Node* owner) { m_owner = owner; }

    Node* m_owner = nullptr;
    bool m_swallowTouches = true;
};

}  // namespace engine
