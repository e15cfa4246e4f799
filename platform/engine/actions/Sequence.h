// Main thread only.
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/actions/Action.h"

namespace engine {

// Runs its actions one after the other; it lasts as long as they do together. An
// action that ends inside a frame hands the rest of that frame to the next one.
class Sequence : public ActionInterval {
public:
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    ~Sequence() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float progress) override;

private:
    explicit Sequence(std::vector<FiniteTimeAction*> actions, float duration);

    std::vector<FiniteTimeAction*> m_actions;
    size_t m_current = 0;
    bool m_currentStarted = false;
    double m_currentStart = 0;
};

}  // namespace engine
