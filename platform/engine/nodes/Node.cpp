/*
 * Keeps the scene tree: parents retain their children in drawing order, and entering, leaving and
 * cleaning up spread from a node to those below it. Actions, timers and updates are handed to the
 * Director's action manager and scheduler with the node as their target, so the node itself stores
 * none of them. Setters that alter what is shown advance the draw counters the renderer compares.
 * The order of calls matters when a child leaves: it is taken off the list, then exits, is cleaned
 * up, and only then loses its parent and the parent's reference.
 */
#include "engine/nodes/Node.h"

#include <algorithm>
#include <cassert>

#include "engine/actions/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/shaders/ProgramState.h"
#include "engine/touch/TouchListener.h"

namespace engine {

namespace {

// Callbacks may add or remove children while we walk them; walk a held copy.
class HeldNodes {
public:
    // Each node is retained for the length of the walk, so one that a callback removes from the
    // tree stays valid until the walk ends.
    explicit HeldNodes(const std::vector<Node*>& nodes) : m_nodes(nodes) {
        for (Node* node : m_nodes) {
            node->retain();
        }
    }
    ~HeldNodes() {
        for (Node* node : m_nodes) {
            node->release();
        }
    }
    // A copy would release the same nodes a second time without having retained them.
    HeldNodes(const HeldNodes&) = delete;
    HeldNodes& operator=(const HeldNodes&) = delete;

    const std::vector<Node*>& nodes() const { return m_nodes; }

private:
    // A vector of its own rather than a reference, because inserting or erasing in the parent's
    // list would invalidate the loop's iterators.
    std::vector<Node*> m_nodes;
};

}  // namespace

Node* Node::create() {
    auto* node = new Node();
    return finishCreate(node, node->init());
}

// Scheduled functions go first, since they hold a plain pointer to this node. Listeners and
// children may outlive it when someone else retains them, so their back pointers are cleared
// before the node gives up its reference.
Node::~Node() {
    Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
    if (m_programState != nullptr) {
        m_programState->release();
    }
    for (TouchListener* listener : m_touchListeners) {
        listener->setOwner(nullptr);
        listener->release();
    }
    for (Node* child : m_children) {
        child->m_parent = nullptr;
        child->release();
    }
}

bool Node::init() {
    return true;
}

void Node::addChild(Node* child) {
    // Keeps the z order the child already has, and goes through the virtual overload so that a
    // container's override still receives the child. Null counts as 0 here and is turned away
    // there.
    addChild(child, child != nullptr ? child->m_localZOrder : 0);
}

void Node::addChild(Node* child, int localZOrder) {
    if (child == nullptr) {
        return;
    }
    if (child->m_parent != nullptr || child == this) {
        log(LogPriority::Error, "engine", "addChild: the node already has a parent");
        return;
    }
    // The child is listed, parented and stamped before it may enter, so its onEnter already finds
    // it in its place in the tree. Under a parent off the stage it waits for the parent's own
    // onEnter.
    child->retain();
    child->m_parent = this;
    child->m_localZOrder = localZOrder;
    insertChild(child);
    child->stampDrawMark();
    if (m_running) {
        child->onEnter();
    }
}

// The tag is set before the child is added because adding can run onEnter at once, which may look
// at it.
void Node::addChild(Node* child, int localZOrder, int tag) {
    if (child != nullptr) {
        child->setTag(tag);
    }
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child != nullptr) {
        child->setName(name);
    }
    addChild(child, localZOrder);
}

void Node::insertChild(Node* child) {
    // Finds the first sibling with a greater z order, so equals stay in the order they came:
    // adding z 1 to 0, 1, 2 puts the newcomer between the old 1 and the 2. The list must already
    // be sorted.
    auto position = std::upper_bound(
        m_children.begin(), m_children.end(), child->m_localZOrder,
        [](int localZOrder, const Node* other) { return localZOrder < other->m_localZOrder; });
    m_children.insert(position, child);
}

void Node::removeChild(Node* child, bool cleanupChild) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) {
        return;
    }
    // Erased before any callback runs, so a nested attempt by the child to remove itself finds
    // nothing and returns. The reference the list held is still kept until the last line, which
    // may delete the child.
    m_children.erase(it);
    markDrawChanged();
    if (child->m_running) {
        child->onExit();
    }
    if (cleanupChild) {
        child->cleanup();
    }
    child->m_parent = nullptr;
    child->release();
}

void Node::removeAllChildren() {
    // Looks at the list afresh each time, so children added or removed by exit callbacks are taken
    // into account too.
    while (!m_children.empty()) {
        removeChild(m_children.back(), true);
    }
}

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanupNode) {
    if (m_parent != nullptr) {
        m_parent->removeChild(this, cleanupNode);
    }
}

// Searches direct children only and gives the first in drawing order when tags repeat. Asking for
// kInvalidTag finds the first child that was never tagged.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : m_children) {
        if (child->m_tag == tag) {
            return child;
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : m_children) {
        if (child->m_name == name) {
            return child;
        }
    }
    return nullptr;
}

void Node::setLocalZOrder(int localZOrder) {
    m_localZOrder = localZOrder;
    // its place among overlapping siblings is nothing the renderer can compare
    stampDrawMark();
    if (m_parent == nullptr) {
        return;
    }
    auto& siblings = m_parent->m_children;
    // Taken out and inserted again even when the value is the same, which moves the node behind
    // its equals: with a, b at 0 and c at 1, setting a to 0 gives b, a, c.
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    m_parent->insertChild(this);
}

// Like the setters below, it leaves the draw counters alone when nothing changes, so repeating a
// value does not look like a new picture.
void Node::setScale(float scaleX, float scaleY) {
    if (m_scaleX != scaleX || m_scaleY != scaleY) {
        m_scaleX = scaleX;
        m_scaleY = scaleY;
        markDrawChanged();
    }
}

void Node::setPosition(const Vec2& position) {
    if (m_position.x != position.x || m_position.y != position.y) {
        m_position = position;
        markDrawChanged();
    }
}

void Node::setAnchorPoint(const Vec2& anchor) {
    if (m_anchorPoint.x != anchor.x || m_anchorPoint.y != anchor.y) {
        m_anchorPoint = anchor;
        markDrawChanged();
    }
}

void Node::setContentSize(const Size& size) {
    if (m_contentSize.width != size.width || m_contentSize.height != size.height) {
        m_contentSize = size;
        markDrawChanged();
    }
}

void Node::setPixelAligned(bool aligned) {
    if (m_pixelAligned != aligned) {
        m_pixelAligned = aligned;
        markDrawChanged();
    }
}

void Node::setVisible(bool visible) {
    if (m_visible != visible) {
        m_visible = visible;
        markDrawChanged();
    }
}

void Node::setOpacity(uint8_t opacity) {
    if (m_opacity != opacity) {
        m_opacity = opacity;
        markDrawChanged();
    }
}

void Node::setColor(const Color3B& color) {
    if (m_color.r != color.r || m_color.g != color.g || m_color.b != color.b) {
        m_color = color;
        markDrawChanged();
    }
}

// Scales around the anchor, then moves it to the position. With content 100 by 40, anchor (0.5,
// 0.5), position (200, 100) and scale 2, the local point (0, 0) is offset by (-50, -20) and lands
// on (100, 60).
Vec2 Node::toParentSpace(const Vec2& localPoint) const {
    const Vec2 anchor(m_anchorPoint.x * m_contentSize.width,
                      m_anchorPoint.y * m_contentSize.height);
    const Vec2 offset = localPoint - anchor;
    return {m_position.x + offset.x * m_scaleX, m_position.y + offset.y * m_scaleY};
}

Vec2 Node::convertToWorldSpace(const Vec2& localPoint) const {
    Vec2 point = localPoint;
    for (const Node* node = this; node != nullptr; node = node->m_parent) {
        point = node->toParentSpace(point);
    }
    return point;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    std::vector<const Node*> chain;
    for (const Node* node = this; node != nullptr; node = node->m_parent) {
        chain.push_back(node);
    }
    Vec2 point = worldPoint;
    // Undoes the transforms from the root down to this node, the reverse of convertToWorldSpace;
    // the chain was gathered upwards, hence the backward walk. In the example of toParentSpace, x
    // = 100 gives (100 - 200) / 2 + 50 = 0.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Node* node = *it;
        // a node scaled to nothing has no inside
        if (node->m_scaleX == 0 || node->m_scaleY == 0) {
            return {-1e30f, -1e30f};
        }
        const Vec2 anchor(node->m_anchorPoint.x * node->m_contentSize.width,
                          node->m_anchorPoint.y * node->m_contentSize.height);
        point = Vec2((point.x - node->m_position.x) / node->m_scaleX + anchor.x,
                     (point.y - node->m_position.y) / node->m_scaleY + anchor.y);
    }
    return point;
}

// Two opposite corners are enough because the transform only scales and moves, so the sides stay
// parallel to the axes.
Rect Node::getBoundingBox() const {
    return Rect::fromCorners(toParentSpace({0, 0}),
                             toParentSpace({m_contentSize.width, m_contentSize.height}));
}

Rect Node::getWorldBoundingBox() const {
    return Rect::fromCorners(convertToWorldSpace({0, 0}),
                             convertToWorldSpace({m_contentSize.width, m_contentSize.height}));
}

void Node::onEnter() {
    // Set before the children are walked, so a child added by a callback enters through addChild.
    // The test in the loop then skips it, as well as any child that has been moved away meanwhile.
    m_running = true;
    markDrawChanged();
    Director::getInstance()->getActionManager()->resumeTarget(this);
    HeldNodes children(m_children);
    for (Node* child : children.nodes()) {
        if (child->m_parent == this && !child->m_running) {
            child->onEnter();
        }
    }
}

void Node::onExit() {
    {
        // Children leave before their parent, which still counts as running while they do. The
        // block ends the hold on them before the node pauses its own actions.
        HeldNodes children(m_children);
        for (Node* child : children.nodes()) {
            if (child->m_parent == this && child->m_running) {
                child->onExit();
            }
        }
    }
    Director::getInstance()->getActionManager()->pauseTarget(this);
    markDrawChanged();
    m_running = false;
}

void Node::cleanup() {
    stopAllActions();
    getScheduler()->unscheduleAllForTarget(this);
    HeldNodes children(m_children);
    // Takes in children that a callback has detached during the walk, as there is no test of the
    // parent here.
    for (Node* child : children.nodes()) {
        child->cleanup();
    }
}

Action* Node::runAction(Action* action) {
    if (action == nullptr) {
        return nullptr;
    }
    // On a node off the stage the action is added paused; onEnter resumes it.
    Director::getInstance()->getActionManager()->addAction(action, this, !m_running);
    return action;
}

void Node::stopAllActions() {
    Director::getInstance()->getActionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    Director::getInstance()->getActionManager()->removeAction(action);
}

size_t Node::getNumberOfRunningActions() const {
    return Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(this);
}

void Node::scheduleUpdate() {
    // The lambda holds a bare pointer to the node, which is sound only because the destructor
    // unschedules everything for this target.
    getScheduler()->scheduleUpdate(this, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() {
    getScheduler()->unscheduleUpdate(this);
}

void Node::update(float) {}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    getScheduler()->schedule(std::move(callback), this, interval, key);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    getScheduler()->scheduleOnce(std::move(callback), this, delay, key);
}

void Node::unschedule(const std::string& key) {
    getScheduler()->unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
    return getScheduler()->isScheduled(key, this);
}

Scheduler* Node::getScheduler() const {
    return Director::getInstance()->getScheduler();
}

void Node::addTouchListener(TouchListener* listener) {
    // A listener has one owner at a time: one that is already attached, here or elsewhere, is
    // ignored and must be removed first.
    if (listener == nullptr || listener->getOwner() != nullptr) {
        return;
    }
    listener->retain();
    listener->setOwner(this);
    m_touchListeners.push_back(listener);
}

void Node::removeTouchListener(TouchListener* listener) {
    auto it = std::find(m_touchListeners.begin(), m_touchListeners.end(), listener);
    if (it == m_touchListeners.end()) {
        return;
    }
    m_touchListeners.erase(it);
    // The owner is cleared while the listener is surely alive, as the release may delete it.
    listener->setOwner(nullptr);
    listener->release();
}

void Node::setProgramState(ProgramState* state) {
    if (state != m_programState) {
        setRetained(m_programState, state);
        markDrawChanged();
    }
}

void Node::draw(Renderer&) {}

}  // namespace engine
