// Main thread only.
#pragma once

#include "engine/actions/Action.h"

namespace engine {

// Runs an action again and again, never done; the time past one run's end goes to the next.
class RepeatForever : public Action {
public:
    // Null for a null action.
    static RepeatForever* create(ActionInterval* action);
    ~RepeatForever() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float progress) override;
    bool isDone() const override { return false; }

    ActionInterval* getInnerAction() const { return m_inner; }
    // Runs begun so far, the first one included.
    unsigned getRuns() const { return m_runs; }

private:
    explicit RepeatForever(ActionInterval* action);

    ActionInterval* m_inner;
    unsigned m_runs = 0;
};

}  // namespace engine
