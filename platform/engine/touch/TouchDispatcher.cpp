/*
 * Gives each finger's events to the listeners that claimed it. touchBegan offers the touch to the
 * running scene's listeners from front to back and keeps in m_touches those whose onTouchBegan
 * returns true; moves, ends and cancels then go to these alone, by touch id. Claimed listeners
 * stay retained until the touch ends or is cancelled, since callbacks may change the scene or call
 * back in here.
 */
#include "engine/touch/TouchDispatcher.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/Scene.h"
#include "engine/touch/TouchListener.h"

namespace engine {

namespace {

// Below the node come its children of negative z order, then the node, then the rest.
void collectInDrawingOrder(Node* node, std::vector<TouchListener*>& listeners) {
    // Leaves out the whole branch: a visible child of a hidden node gets no touches either.
    if (!node->isVisible()) {
        return;
    }
    const auto& children = node->getChildren();
    // The split counts on children sorted by z order: with -1, 0 and 2, the first comes before the
    // node's own listeners, the others after.
    auto firstInFront = std::find_if(children.begin(), children.end(), [](const Node* child) {
        return child->getLocalZOrder() >= 0;
    });
    for (auto it = children.begin(); it != firstInFront; ++it) {
        collectInDrawingOrder(*it, listeners);
    }
    for (TouchListener* listener : node->getTouchListeners()) {
        listeners.push_back(listener);
    }
    for (auto it = firstInFront; it != children.end(); ++it) {
        collectInDrawingOrder(*it, listeners);
    }
}

bool canReceive(const TouchListener* listener) {
    // Asked again before each callback, because an earlier one may have taken the owner out of the
    // scene.
    const Node* owner = listener->getOwner();
    return owner != nullptr && owner->isRunning();
}

}  // namespace

// Drops the references only; no onTouchCancelled runs.
TouchDispatcher::~TouchDispatcher() {
    for (auto& [id, active] : m_touches) {
        releaseClaims(active);
    }
}

void TouchDispatcher::releaseClaims(ActiveTouch& active) {
    for (TouchListener* listener : active.claimed) {
        listener->release();
    }
    active.claimed.clear();
}

TouchDispatcher::ActiveTouch TouchDispatcher::take(int id) {
    auto it = m_touches.find(id);
    if (it == m_touches.end()) {
        return {};
    }
    // Out of the map before the end or cancel callbacks run, so a nested end or cancel of this id
    // finds no claims and no listener hears it twice.
    ActiveTouch active = std::move(it->second);
    m_touches.erase(it);
    return active;
}

void TouchDispatcher::touchBegan(int id, const Vec2& location) {
    if (isTouchActive(id)) {
        touchCancelled(id);
    }
    ActiveTouch active{Touch{id, location, location, location}, {}};
    std::vector<TouchListener*> listeners;
    if (Scene* scene = Director::getInstance()->getRunningScene()) {
        collectInDrawingOrder(scene, listeners);
    }
    // A callback may destroy nodes and their listeners; these references keep the raw pointers
    // valid until the loop is done.
    for (TouchListener* listener : listeners) {
        listener->retain();
    }
    // the front-most listener comes first
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
        TouchListener* listener = *it;
        if (!canReceive(listener) || !listener->onTouchBegan) {
            continue;
        }
        if (listener->onTouchBegan(active.touch)) {
            // This second reference belongs to the claim and outlives the one released below.
            listener->retain();
            active.claimed.push_back(listener);
            if (listener->isSwallowTouches()) {
                break;
            }
        }
    }
    for (TouchListener* listener : listeners) {
        listener->release();
    }
    // emplace leaves an existing entry as it is, so without this the new touch would be dropped
    // and its claims never released.
    if (isTouchActive(id)) {
        touchCancelled(id);  // a listener began another touch with this id meanwhile
    }
    m_touches.emplace(id, std::move(active));
}

void TouchDispatcher::touchMoved(int id, const Vec2& location) {
    auto it = m_touches.find(id);
    if (it == m_touches.end()) {
        return;
    }
    it->second.touch.previousLocation = it->second.touch.location;
    it->second.touch.location = location;
    // Copies, because a callback may end this touch, which erases the map entry and releases its
    // claims.
    const Touch touch = it->second.touch;
    std::vector<TouchListener*> claimed = it->second.claimed;
    for (TouchListener* listener : claimed) {
        listener->retain();
    }
    for (TouchListener* listener : claimed) {
        if (canReceive(listener) && listener->onTouchMoved) {
            listener->onTouchMoved(touch);
        }
    }
    for (TouchListener* listener : claimed) {
        listener->release();
    }
}

void TouchDispatcher::touchEnded(int id, const Vec2& location) {
    ActiveTouch active = take(id);
    active.touch.previousLocation = active.touch.location;
    active.touch.location = location;
    for (TouchListener* listener : active.claimed) {
        if (canReceive(listener) && listener->onTouchEnded) {
            listener->onTouchEnded(active.touch);
        }
    }
    releaseClaims(active);
}

void TouchDispatcher::touchCancelled(int id) {
    ActiveTouch active = take(id);
    for (TouchListener* listener : active.claimed) {
        if (canReceive(listener) && listener->onTouchCancelled) {
            listener->onTouchCancelled(active.touch);
        }
    }
    releaseClaims(active);
}

void TouchDispatcher::cancelAllTouches() {
    // Starts from the beginning each time, as callbacks may change the map under an iterator.
    while (!m_touches.empty()) {
        touchCancelled(m_touches.begin()->first);
    }
}

void TouchDispatcher::tap(const Vec2& location, int id) {
    touchBegan(id, location);
    touchEnded(id, location);
}

void TouchDispatcher::tapNode(const Node* node, int id) {
    if (node != nullptr) {
        // Goes through the normal dispatch, so a swallowing listener in front of the node can take
        // the tap.
        tap(centreOf(node), id);
    }
}

Vec2 TouchDispatcher::centreOf(const Node* node) {
    return node->getWorldBoundingBox().getCenter();
}

}  // namespace engine
