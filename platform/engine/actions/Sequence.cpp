/*
 * Turns the progress of the whole sequence into a time and walks its retained actions along it.
 * One action at a time is started, updated and stopped, and a single update may pass through
 * several of them. The index, the started flag and the start time of the current action carry over
 * between updates.
 */
#include "engine/actions/Sequence.h"

namespace engine {

namespace {

// An action whose end lies within this many seconds ahead counts as finished, so a tiny rounding
// difference does not hold it back a frame.
constexpr double kTimeTolerance = 1e-6;

}  // namespace

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    std::vector<FiniteTimeAction*> kept;
    float duration = 0;
    for (FiniteTimeAction* action : actions) {
        if (action != nullptr) {
            action->retain();
            kept.push_back(action);
            duration += action->getDuration();
        }
    }
    return finishCreate(new Sequence(std::move(kept), duration), true);
}

Sequence::Sequence(std::vector<FiniteTimeAction*> actions, float duration)
    : ActionInterval(duration), m_actions(std::move(actions)) {}

Sequence::~Sequence() {
    for (FiniteTimeAction* action : m_actions) {
        action->release();
    }
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_current = 0;
    m_currentStarted = false;
    m_currentStart = 0;
}

void Sequence::stop() {
    if (m_currentStarted && m_current < m_actions.size()) {
        m_actions[m_current]->stop();
    }
    m_currentStarted = false;
    ActionInterval::stop();
}

void Sequence::update(float progress) {
    const double now = progress >= 1 ? getDuration() : progress * getDuration();
    while (m_current < m_actions.size() && getTarget() != nullptr) {
        FiniteTimeAction* action = m_actions[m_current];
        if (!m_currentStarted) {
            action->startWithTarget(getTarget());
            m_currentStarted = true;
        }
        const double end = m_currentStart + action->getDuration();
        if (now + kTimeTolerance < end) {
            // With durations 1 and 2, progress 0.5 is time 1.5: the first action gets 1 and the
            // second (1.5 - 1) / 2 = 0.25.
            action->update(static_cast<float>((now - m_currentStart) / action->getDuration()));
            return;
        }
        // an action's last step may stop this sequence (a called function stopping
        // every action of the target)
        action->update(1);
        // stop() clears this flag, which is how a stop from inside the update shows here.
        if (!m_currentStarted) {
            return;
        }
        action->stop();
        m_currentStarted = false;
        m_currentStart = end;
        ++m_current;
    }
}

}  // namespace engine
