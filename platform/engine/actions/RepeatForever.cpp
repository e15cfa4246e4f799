/*
 * Drives one retained inner action and restarts it whenever it reports being done. The inner
 * action keeps its own elapsed time, from which each step works out how much is left over for the
 * next run.
 */
#include "engine/actions/RepeatForever.h"

namespace engine {

namespace {

// a run that would end over and over within one frame gives the rest of the frame up
constexpr int kMostRunsPerStep = 1000;

}  // namespace

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (action == nullptr) {
        return nullptr;
    }
    return finishCreate(new RepeatForever(action), true);
}

RepeatForever::RepeatForever(ActionInterval* action) : m_inner(action) {
    m_inner->retain();
}

RepeatForever::~RepeatForever() {
    m_inner->release();
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_inner->startWithTarget(target);
    m_runs = 1;
}

void RepeatForever::stop() {
    m_inner->stop();
    Action::stop();
}

void RepeatForever::step(float dt) {
    m_inner->step(dt);
    // The target is checked on each pass because the inner step may have stopped this action.
    for (int restarts = 0; m_inner->isDone() && getTarget() != nullptr; ++restarts) {
        // With a duration of 0.5, a first step of 0.6 leaves 0.1 for the next run.
        const double overshoot = m_inner->getElapsed() - m_inner->getDuration();
        // A run without length could use up no time, so it restarts once per step at most.
        if (restarts == kMostRunsPerStep || m_inner->getDuration() <= 0) {
            m_inner->startWithTarget(getTarget());
            ++m_runs;
            return;
        }
        m_inner->startWithTarget(getTarget());
        ++m_runs;
        if (overshoot <= 0) {
            return;
        }
        m_inner->step(static_cast<float>(overshoot));
    }
}

void RepeatForever::update(float progress) {
    m_inner->update(progress);
}

}  // namespace engine
