/*
 * Scrolls by moving one inner container behind a fixed view. Dragging, jumping and resizing all
 * end in moveInnerTo, which keeps the container covering the view. Positions are those of the
 * container's bottom left, so y is at its minimum when the top shows and 0 when the bottom shows.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>

namespace engine {

ScrollView* ScrollView::create() {
    auto* view = new ScrollView();
    return finishCreate(view, view->init());
}

bool ScrollView::init() {
    if (!Widget::init()) {
        return false;
    }
    setAnchorPoint({0, 0});
    m_inner = Node::create();
    m_inner->setPixelAligned(true);
    // m_inner is already set, so the overriding addChild would add the container to itself; the
    // qualified call attaches it to the view.
    Node::addChild(m_inner, 0);
    return true;
}

void ScrollView::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    // Before init has made the container, a new size reaches only the base class.
    if (m_inner != nullptr) {
        setInnerContainerSize(m_inner->getContentSize());
    }
}

void ScrollView::setInnerContainerSize(const Size& size) {
    const Size& view = getContentSize();
    // With a view 100 high and a container 300 high at y -200, the top is at 100. Growing the
    // container to 500 moves it to y -400, and the top stays at 100.
    const float top = m_inner->getPositionY() + m_inner->getContentSize().height;
    const Size inner(std::max(size.width, view.width), std::max(size.height, view.height));
    const bool wasEmpty = m_inner->getContentSize().height == 0;
    m_inner->setContentSize(inner);
    // keep the top edge where it was (a new container shows its top)
    moveInnerTo({m_inner->getPositionX(), (wasEmpty ? view.height : top) - inner.height});
}

const Size& ScrollView::getInnerContainerSize() const {
    return m_inner->getContentSize();
}

Vec2 ScrollView::getInnerContainerPosition() const {
    return m_inner->getPosition();
}

void ScrollView::addChild(Node* child, int localZOrder) {
    if (m_inner == nullptr) {
        Node::addChild(child, localZOrder);  // the inner container itself
        return;
    }
    m_inner->addChild(child, localZOrder);
}

float ScrollView::minInnerX() const {
    return std::min(0.0f, getContentSize().width - m_inner->getContentSize().width);
}

float ScrollView::minInnerY() const {
    return std::min(0.0f, getContentSize().height - m_inner->getContentSize().height);
}

// Both minimums are at most 0, so the bounds given to clamp are always in order. A container as
// large as the view is pinned at 0.
void ScrollView::moveInnerTo(Vec2 position) {
    position.x = std::clamp(position.x, minInnerX(), 0.0f);
    position.y = std::clamp(position.y, minInnerY(), 0.0f);
    m_inner->setPosition(position);
}

void ScrollView::jumpToPercentVertical(float percent) {
    percent = std::clamp(percent, 0.0f, 100.0f);
    // For a view 100 high and a container 300 high the minimum is -200: 0 % gives -200, 25 % gives
    // -150 and 100 % gives 0.
    moveInnerTo({m_inner->getPositionX(), minInnerY() * (1 - percent / 100)});
}

void ScrollView::jumpToPercentHorizontal(float percent) {
    percent = std::clamp(percent, 0.0f, 100.0f);
    moveInnerTo({minInnerX() * percent / 100, m_inner->getPositionY()});
}

float ScrollView::getScrolledPercentVertical() const {
    const float minY = minInnerY();
    // Nothing to scroll on this axis, and the division below would be by zero.
    if (minY == 0) {
        return 0;
    }
    return 100 * (1 - m_inner->getPositionY() / minY);
}

float ScrollView::getScrolledPercentHorizontal() const {
    const float minX = minInnerX();
    if (minX == 0) {
        return 0;
    }
    return 100 * m_inner->getPositionX() / minX;
}

bool ScrollView::onTouchBegan(const Touch& touch) {
    return Widget::onTouchBegan(touch);
}

void ScrollView::onTouchMoved(const Touch& touch) {
    Widget::onTouchMoved(touch);
    // Both points are converted before subtracting, so the drag is measured in the view's own
    // space even when the view is scaled.
    const Vec2 delta =
        convertToNodeSpace(touch.location) - convertToNodeSpace(touch.previousLocation);
    const bool vertical = m_direction == Direction::VERTICAL || m_direction == Direction::BOTH;
    const bool horizontal = m_direction == Direction::HORIZONTAL || m_direction == Direction::BOTH;
    const Vec2 at = m_inner->getPosition();
    moveInnerTo({horizontal ? at.x + delta.x : at.x, vertical ? at.y + delta.y : at.y});
}

void ScrollView::onTouchEnded(const Touch& touch) {
    Widget::onTouchEnded(touch);
}

void ScrollView::onTouchCancelled(const Touch& touch) {
    Widget::onTouchCancelled(touch);
}

}  // namespace engine
