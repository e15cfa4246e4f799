// Main thread only.
#pragma once

#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class SpriteFrame;

// Frames shown one after the other, each for the same time.
class Animation : public Ref {
public:
    // Null frames are left out.
    static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames,
                                             float delayPerUnit);
    ~Animation() override;

    const std::vector<SpriteFrame*>& getFrames() const { return m_frames; }
    float getDelayPerUnit() const { return m_delayPerUnit; }
    float getDuration() const { return m_delayPerUnit * static_cast<float>(m_frames.size()); }

private:
    Animation(std::vector<SpriteFrame*> frames, float delayPerUnit)
        : m_frames(std::move(frames)), m_delayPerUnit(delayPerUnit) {}

    std::vector<SpriteFrame*> m_frames;
    float m_delayPerUnit;
};

}  // namespace engine
