// Main thread only.
#pragma once

#include "engine/actions/Action.h"

namespace engine {

// Scales the target from its scale at the start to the given scale.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);

    void startWithTarget(Node* target) override;
    void update(float progress) override;

private:
    ScaleTo(float duration, float scaleX, float scaleY)
        : ActionInterval(duration), m_endScaleX(scaleX), m_endScaleY(scaleY) {}

    float m_startScaleX = 1;
    float m_startScaleY = 1;
    float m_endScaleX;
    float m_endScaleY;
};

}  // namespace engine
