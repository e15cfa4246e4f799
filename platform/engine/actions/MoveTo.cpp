/*
 * Interpolates a node's position from the one captured at start to a fixed end, overwriting
 * whatever else moved the node in between.
 */
#include "engine/actions/MoveTo.h"

#include "engine/nodes/Node.h"

namespace engine {

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return finishCreate(new MoveTo(duration, position), true);
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getPosition();
}

void MoveTo::update(float progress) {
    Node* target = getTarget();
    if (target == nullptr) {
        return;
    }
    // From x 10 to x 30, progress 0.25 gives 15.
    target->setPosition(m_start + (m_end - m_start) * progress);
}

}  // namespace engine
