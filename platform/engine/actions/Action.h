// Main thread only.
#pragma once

#include "engine/core/Ref.h"

namespace engine {

class Node;

// Something a node does over time. The action manager starts it on its target,
// steps it once a frame and stops it when it is done or removed.
class Action : public Ref {
public:
    virtual void startWithTarget(Node* target) { m_target = target; }
    // Safe to call more than once; a stopped action has no target.
    virtual void stop() { m_target = nullptr; }
    virtual void step(float dt) = 0;
    // progress from 0 to 1
    virtual void update(float progress) = 0;
    virtual bool isDone() const = 0;

    Node* getTarget() const { return m_target; }

protected:
    Action() = default;

private:
    Node* m_target = nullptr;
};

// An action with a known length; what sequences are made of.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return m_duration; }

protected:
    explicit FiniteTimeAction(float duration) : m_duration(duration > 0 ? duration : 0) {}

private:
    float m_duration;
};

// Runs for its duration, measured on the engine clock from the first frame after it starts.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;

    double getElapsed() const { return m_elapsed; }

protected:
    explicit ActionInterval(float duration) : FiniteTimeAction(duration) {}

private:
    double m_elapsed = 0;
};

// Done in the first frame it is stepped.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return m_done; }

protected:
    ActionInstant() : FiniteTimeAction(0) {}

private:
    bool m_done = false;
};

}  // namespace engine
