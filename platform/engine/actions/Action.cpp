#include "engine/actions/Action.h"

#include <algorithm>

namespace engine {

namespace {

// frame lengths add up in float; a run of frames that should meet a duration may miss by a hair
constexpr double kTimeTolerance = 1e-6;

}  // namespace

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_elapsed = 0;
}

void ActionInterval::step(float dt) {
    m_elapsed += dt;
    const double duration = getDuration();
    update(isDone() ? 1.0f : static_cast<float>(std::min(1.0, m_elapsed / duration)));
}

bool ActionInterval::isDone() const {
    return m_elapsed + kTimeTolerance >= getDuration();
}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_done = false;
}

void ActionInstant::step(float) {
    m_done = true;
    update(1);
}

}  // namespace engine
