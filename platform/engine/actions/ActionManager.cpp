/*
 * Keeps one entry per target, with its running actions in the order they were added, and steps
 * them from update(). An entry holds one reference to its target and one to each listed action;
 * removal gives these back. Actions may call into the manager while they are stepped, so update()
 * walks retained copies and looks the entry up again before relying on it.
 */
#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/nodes/Node.h"

namespace engine {

// The pointer leads into m_entries, so adding or erasing an entry can invalidate it. Look the
// target up again after such a change.
ActionManager::Entry* ActionManager::find(const Node* target) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry& entry) { return entry.target == target; });
    return it == m_entries.end() ? nullptr : &*it;
}

const ActionManager::Entry* ActionManager::find(const Node* target) const {
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry& entry) { return entry.target == target; });
    return it == m_entries.end() ? nullptr : &*it;
}

bool ActionManager::holds(const Node* target, const Action* action) const {
    const Entry* entry = find(target);
    return entry != nullptr &&
           std::find(entry->actions.begin(), entry->actions.end(), action) != entry->actions.end();
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (action == nullptr || target == nullptr) {
        return;
    }
    for (const Entry& entry : m_entries) {
        if (std::find(entry.actions.begin(), entry.actions.end(), action) != entry.actions.end()) {
            return;  // an action runs on one target at a time
        }
    }
    // paused counts only for a new entry; an action added to a target already listed follows that
    // entry's state.
    Entry* entry = find(target);
    if (entry == nullptr) {
        target->retain();
        m_entries.push_back(Entry{target, {}, paused});
        entry = &m_entries.back();
    }
    action->retain();
    entry->actions.push_back(action);
    // Comes last because a start may call back and change m_entries; entry is not used afterwards.
    action->startWithTarget(target);
}

void ActionManager::eraseEntryIfEmpty(const Node* target) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry& entry) { return entry.target == target; });
    if (it == m_entries.end() || !it->actions.empty()) {
        return;
    }
    Node* node = it->target;
    m_entries.erase(it);
    // the caller may be a member function of the node itself
    node->autorelease();
}

void ActionManager::removeAction(Action* action) {
    for (Entry& entry : m_entries) {
        auto it = std::find(entry.actions.begin(), entry.actions.end(), action);
        if (it == entry.actions.end()) {
            continue;
        }
        Node* target = entry.target;
        // Off the list before stop(), so a callback from there no longer finds the action held.
        // target was copied because entry may not survive such a call.
        entry.actions.erase(it);
        action->stop();
        action->release();
        eraseEntryIfEmpty(target);
        return;
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* entry = find(target);
    if (entry == nullptr) {
        return;
    }
    // Emptying the list and dropping the entry first means an action added from a stop() below
    // gets a fresh entry and is not swept up by this loop.
    std::vector<Action*> actions;
    actions.swap(entry->actions);
    eraseEntryIfEmpty(target);
    for (Action* action : actions) {
        action->stop();
        action->release();
    }
}

void ActionManager::removeAllActions() {
    // Copied because each removal erases from m_entries.
    std::vector<Node*> targets;
    for (const Entry& entry : m_entries) {
        targets.push_back(entry.target);
    }
    for (Node* target : targets) {
        removeAllActionsFromTarget(target);
    }
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Entry* entry = find(target);
    return entry == nullptr ? 0 : entry->actions.size();
}

void ActionManager::pauseTarget(Node* target) {
    if (Entry* entry = find(target)) {
        entry->paused = true;
    }
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* entry = find(target)) {
        entry->paused = false;
    }
}

void ActionManager::update(float dt) {
    // actions may add and remove actions, or release nodes, while they are stepped
    std::vector<Node*> targets;
    for (const Entry& entry : m_entries) {
        if (!entry.paused) {
            entry.target->retain();
            targets.push_back(entry.target);
        }
    }
    for (Node* target : targets) {
        const Entry* entry = find(target);
        if (entry == nullptr || entry->paused) {
            continue;
        }
        // Actions added during a step wait for the next update. The extra references keep removed
        // ones alive, so their addresses cannot be reused and fool holds().
        std::vector<Action*> actions = entry->actions;
        for (Action* action : actions) {
            action->retain();
        }
        for (Action* action : actions) {
            // An earlier step may have changed the entry. With actions A, B and C, if A removes B,
            // B is skipped and C still runs; if A pauses the target, B and C both wait.
            const Entry* current = find(target);
            if (current == nullptr || current->paused) {
                break;
            }
            if (!holds(target, action)) {
                continue;
            }
            action->step(dt);
            if (holds(target, action) && action->isDone()) {
                removeAction(action);
            }
        }
        for (Action* action : actions) {
            action->release();
        }
    }
    for (Node* target : targets) {
        target->release();
    }
}

}  // namespace engine
