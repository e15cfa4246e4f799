// Main thread only.
#pragma once

#include "engine/ui/Widget.h"

namespace engine {

// A window onto a larger inner container that a finger drags. Children added to the
// scroll view go into the inner container; only what lies inside the view is shown.
// The inner container is drawn at whole device pixels, so the content moves by whole pixels.
// The view's anchor is its bottom left.
class ScrollView : public Widget {
public:
    enum class Direction { NONE, VERTICAL, HORIZONTAL, BOTH };

    static ScrollView* create();
    bool init() override;

    void setDirection(Direction direction) { m_direction = direction; }
    Direction getDirection() const { return m_direction; }

    // The view's size; the inner container is never smaller.
    void setContentSize(const Size& size) override;
    // Never smaller than the view. The top edge stays where it was shown.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    Node* getInnerContainer() const { return m_inner; }
    // Where the inner container's bottom left lies in the view.
    Vec2 getInnerContainerPosition() const;

    using Node::addChild;
    void addChild(Node* child, int localZOrder) override;

    // 0 % shows the top of the inner container, 100 % its bottom (vertical); 0 % its left
    // edge, 100 % its right (horizontal). Out-of-range percents are clamped.
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    void jumpToTop() { jumpToPercentVertical(0); }
    void jumpToBottom() { jumpToPercentVertical(100); }
    // 0 when there is nothing to scroll on that axis.
    float getScrolledPercentVertical() const;
    float getScrolledPercentHorizontal() const;

    // Kept for callers; the headless view neither bounces nor shows bars.
    void setBounceEnabled(bool enabled) { m_bounceEnabled = enabled; }
    bool isBounceEnabled() const { return m_bounceEnabled; }
    void setScrollBarEnabled(bool enabled) { m_scrollBarEnabled = enabled; }
    bool isScrollBarEnabled() const { return m_scrollBarEnabled; }

    bool isClippingToBounds() const override { return true; }

protected:
    ScrollView() = default;

    // A drag moves the inner container along the scrolling axes, within its limits.
    bool onTouchBegan(const Touch& touch) override;
    void onTouchMoved(const Touch& touch) override;
    void onTouchEnded(const Touch& touch) override;
    void onTouchCancelled(const Touch& touch) override;

private:
    void moveInnerTo(Vec2 position);
    float minInnerX() const;
    float minInnerY() const;

    Node* m_inner = nullptr;
    Direction m_direction = Direction::VERTICAL;
    bool m_bounceEnabled = false;
    bool m_scrollBarEnabled = true;
};

}  // namespace engine
