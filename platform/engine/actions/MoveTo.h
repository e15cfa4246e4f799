// Main thread only.
#pragma once

#include "engine/actions/Action.h"
#include "engine/core/Geometry.h"

namespace engine {

// Moves the target in a straight line from its position at the start to the given one.
class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, const Vec2& position);

    void startWithTarget(Node* target) override;
    void update(float progress) override;

private:
    MoveTo(float duration, const Vec2& position) : ActionInterval(duration), m_end(position) {}

    Vec2 m_start;
    Vec2 m_end;
};

}  // namespace engine
