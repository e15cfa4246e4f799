// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

namespace engine {

class Action;
class ProgramState;
class Renderer;
class Scheduler;
class TouchListener;

// A node of the scene tree. A parent owns its children (it retains them); removing
// a child releases it. Children are kept in drawing order: by local z order, then by
// the order in which they were added. Positions are in the parent's space; the
// anchor point (a fraction of the content size) is the point placed at the position.
class Node : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    static Node* create();
    ~Node() override;

    // The second step of creation; answering false makes create() answer null.
    virtual bool init();

    void addChild(Node* child);
    // Every other form of addChild ends here; a container that keeps its children
    // elsewhere (a scroll view's inner container) overrides it.
    virtual void addChild(Node* child, int localZOrder);
    void addChild(Node* child, int localZOrder, int tag);
    void addChild(Node* child, int localZOrder, const std::string& name);
    // Cleaning up stops the child's actions and scheduled functions.
    void removeChild(Node* child, bool cleanupChild = true);
    void removeAllChildren();
    void removeFromParent();
    void removeFromParentAndCleanup(bool cleanupNode);

    Node* getParent() const { return m_parent; }
    const std::vector<Node*>& getChildren() const { return m_children; }
    size_t getChildrenCount() const { return m_children.size(); }
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;

    void setTag(int tag) { m_tag = tag; }
    int getTag() const { return m_tag; }
    void setName(const std::string& name) { m_name = name; }
    const std::string& getName() const { return m_name; }
    void setLocalZOrder(int localZOrder);
    int getLocalZOrder() const { return m_localZOrder; }

    void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return m_position; }
    float getPositionX() const { return m_position.x; }
    float getPositionY() const { return m_position.y; }

    void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return m_anchorPoint; }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return m_contentSize; }

    void setScale(float scale) { setScale(scale, scale); }
    void setScale(float scaleX, float scaleY);
    void setScaleX(float scaleX) { setScale(scaleX, m_scaleY); }
    void setScaleY(float scaleY) { setScale(m_scaleX, scaleY); }
    // the horizontal scale; both are the same unless set apart
    float getScale() const { return m_scaleX; }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }

    void setVisible(bool visible);
    bool isVisible() const { return m_visible; }

    // 0 (transparent) to 255. A node is drawn with its own opacity times its
    // parent's as drawn, so fading a parent fades what it holds.
    void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return m_opacity; }
    // The tint multiplied into what the node draws; white leaves it as it is.
    void setColor(const Color3B& color);
    const Color3B& getColor() const { return m_color; }

    // The drawing effect of the node's pictures; none by default. The node keeps it.
    void setProgramState(ProgramState* state);
    ProgramState* getProgramState() const { return m_programState; }

    // Draws the node's own content (not its children) in its local space; the
    // renderer has placed the transform, opacity and tint. Nothing by default.
    virtual void draw(Renderer& renderer);
    // Children show only inside the node's content rectangle (scroll views, text fields).
    virtual bool isClippingToBounds() const { return false; }
    // Where the node lands on the frame is rounded to whole device pixels (a scroll view's
    // content: moved by whole pixels, what was drawn of it can be moved with it).
    void setPixelAligned(bool aligned);
    bool isPixelAligned() const { return m_pixelAligned; }

    // What the renderer needs to redraw only what changed. Every change that can alter
    // what a node shows counts one more in `getDrawChangeCount`. A change the renderer
    // cannot see by comparing what a node draws (its place among its siblings, a node new
    // to the tree) also stamps the node with the count it reached.
    static uint64_t getDrawChangeCount() { return s_drawChanges; }
    uint64_t getDrawMark() const { return m_drawMark; }
    // Counts the node's own changes: equal twice, nothing of the node itself changed between.
    uint64_t getDrawVersion() const { return m_drawVersion; }

    // Between local space (0,0 at the bottom left of the content) and the space of
    // the scene at the root of the tree.
    Vec2 convertToWorldSpace(const Vec2& localPoint) const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    // The content rectangle in the parent's space, and in the scene's.
    Rect getBoundingBox() const;
    Rect getWorldBoundingBox() const;

    // On the stage: part of the running scene's tree.
    bool isRunning() const { return m_running; }
    virtual void onEnter();
    virtual void onExit();
    // Stops actions and scheduled functions of this node and all below it.
    virtual void cleanup();

    // Actions wait while the node is off the stage and go on when it enters.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    size_t getNumberOfRunningActions() const;

    // update(dt) every frame, until unscheduled or cleaned up.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt);
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    Scheduler* getScheduler() const;

    // Touches reach a listener while its node is on the stage and visible; the
    // node owns its listeners.
    void addTouchListener(TouchListener* listener);
    void removeTouchListener(TouchListener* listener);
    const std::vector<TouchListener*>& getTouchListeners() const { return m_touchListeners; }

protected:
    Node() = default;
    // Called by every setter that changes what the node shows; cheap, no allocation.
    void markDrawChanged() {
        ++s_drawChanges;
        ++m_drawVersion;
    }
    void stampDrawMark() {
        m_drawMark = ++s_drawChanges;
        ++m_drawVersion;
    }

private:
    void insertChild(Node* child);
    Vec2 toParentSpace(const Vec2& localPoint) const;

    Node* m_parent = nullptr;
    std::vector<Node*> m_children;
    std::vector<TouchListener*> m_touchListeners;
    std::string m_name;
    int m_tag = kInvalidTag;
    int m_localZOrder = 0;
    Vec2 m_position;
    Vec2 m_anchorPoint;
    Size m_contentSize;
    float m_scaleX = 1;
    float m_scaleY = 1;
    bool m_visible = true;
    bool m_running = false;
    bool m_pixelAligned = false;
    uint8_t m_opacity = 255;
    Color3B m_color;
    ProgramState* m_programState = nullptr;
    uint64_t m_drawMark = 0;
    uint64_t m_drawVersion = 0;
    static inline uint64_t s_drawChanges = 0;
};

}  // namespace engine
