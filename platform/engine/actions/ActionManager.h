// Main thread only.
#pragma once

#include <cstddef>
#include <vector>

namespace engine {

class Action;
class Node;

// Steps every running action once a frame. It holds its actions and their targets
// until the actions are done or removed, so a node cannot vanish under its own action.
class ActionManager {
public:
    ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;

    // A paused target's actions wait; a target that has none is left alone.
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    void update(float dt);

private:
    struct Entry {
        Node* target;
        std::vector<Action*> actions;
        bool paused;
    };

    Entry* find(const Node* target);
    const Entry* find(const Node* target) const;
    bool holds(const Node* target, const Action* action) const;
    void eraseEntryIfEmpty(const Node* target);

    std::vector<Entry> m_entries;
};

}  // namespace engine
