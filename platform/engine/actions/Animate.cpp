/*
 * Plays an animation by mapping progress to a frame index. Starting shows frame 0 at once; after
 * that, each update() picks an index and show() applies it to the target only when it has changed.
 */
#include "engine/actions/Animate.h"

#include <algorithm>

#include "engine/actions/Animation.h"
#include "engine/core/Director.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/Sprite.h"
#include "engine/textures/SpriteFrame.h"

namespace engine {

Animate* Animate::create(Animation* animation) {
    // Checked before construction, because the constructor's initializer already reads the
    // duration.
    if (animation == nullptr) {
        return nullptr;
    }
    return finishCreate(new Animate(animation), true);
}

Animate::Animate(Animation* animation)
    : ActionInterval(animation->getDuration()), m_animation(animation) {
    m_animation->retain();
}

Animate::~Animate() {
    m_animation->release();
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No frame has index -1, so show(0) takes effect even when the action is started again.
    m_currentIndex = -1;
    m_currentFrame = nullptr;
    show(0);
}

void Animate::update(float progress) {
    const auto count = static_cast<int>(m_animation->getFrames().size());
    if (count == 0) {
        return;
    }
    // a frame's end met to within rounding shows the next frame
    const double units = static_cast<double>(progress) * count + 1e-4;
    // With 4 frames, progress 0.5 gives 2.0001 and so index 2; progress 1 gives 4.0001, which
    // min() brings back to 3.
    show(std::min(count - 1, static_cast<int>(units)));
}

void Animate::show(int index) {
    const std::vector<SpriteFrame*>& frames = m_animation->getFrames();
    if (index == m_currentIndex || index < 0 || static_cast<size_t>(index) >= frames.size()) {
        return;
    }
    m_currentIndex = index;
    m_currentFrame = frames[static_cast<size_t>(index)];
    if (auto* sprite = dynamic_cast<Sprite*>(getTarget())) {
        sprite->setSpriteFrame(m_currentFrame);
    } else if (Node* target = getTarget()) {
        target->setContentSize(
            Director::getInstance()->pointsFromPixels(m_currentFrame->getOriginalSize()));
    }
}

}  // namespace engine
