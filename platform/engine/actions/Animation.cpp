/*
 * Builds an animation that holds one reference per kept list entry, so a frame listed twice is
 * retained twice and released twice; a negative or NaN delay becomes 0.
 */
#include "engine/actions/Animation.h"

#include "engine/textures/SpriteFrame.h"

namespace engine {

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames,
                                             float delayPerUnit) {
    std::vector<SpriteFrame*> kept;
    for (SpriteFrame* frame : frames) {
        if (frame != nullptr) {
            frame->retain();
            kept.push_back(frame);
        }
    }
    return finishCreate(new Animation(std::move(kept), delayPerUnit > 0 ? delayPerUnit : 0), true);
}

Animation::~Animation() {
    for (SpriteFrame* frame : m_frames) {
        frame->release();
    }
}

}  // namespace engine
