/*
 * Interpolates both scale axes independently, from the values read off the target at start to the
 * given ones. Starting the same action again reads the scale afresh.
 */
#include "engine/actions/ScaleTo.h"

#include "engine/nodes/Node.h"

namespace engine {

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return finishCreate(new ScaleTo(duration, scaleX, scaleY), true);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_startScaleX = target->getScaleX();
    m_startScaleY = target->getScaleY();
}

void ScaleTo::update(float progress) {
    Node* target = getTarget();
    if (target == nullptr) {
        return;
    }
    // From 1 to 3, progress 0.5 gives 2; an axis whose start and end agree stays put.
    target->setScale(m_startScaleX + (m_endScaleX - m_startScaleX) * progress,
                     m_startScaleY + (m_endScaleY - m_startScaleY) * progress);
}

}  // namespace engine
