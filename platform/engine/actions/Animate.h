// Main thread only.
#pragma once

#include "engine/actions/Action.h"

namespace engine {

class Animation;
class SpriteFrame;

// Plays an animation on its target: the frame shown changes as the animation's time passes,
// the first one from the start, the last one at the end. The target takes each frame's
// original size.
class Animate : public ActionInterval {
public:
    // Null for a null animation.
    static Animate* create(Animation* animation);
    ~Animate() override;

    void startWithTarget(Node* target) override;
    void update(float progress) override;

    Animation* getAnimation() const { return m_animation; }
    // The frame shown, null before the start or for an animation of no frames.
    SpriteFrame* getCurrentFrame() const { return m_currentFrame; }
    int getCurrentFrameIndex() const { return m_currentIndex; }

private:
    explicit Animate(Animation* animation);
    void show(int index);

    Animation* m_animation;
    SpriteFrame* m_currentFrame = nullptr;
    int m_currentIndex = -1;
};

}  // namespace engine
