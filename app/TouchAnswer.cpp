/*
 * Routes button touches to callbacks kept in a registry keyed by the button's address. The first
 * touchAnswer for a button creates its entry and adds a listener; later calls only change the
 * entry, which the listener looks up at the time of the touch. A second map of weak handles runs
 * beside the registry and shows which entries belong to dead buttons, so the two maps must be
 * changed together.
 */
#include "app/TouchAnswer.h"

#include "engine/actions/CallFunc.h"
#include "engine/actions/ScaleTo.h"
#include "engine/actions/Sequence.h"
#include "engine/ui/Button.h"

std::map<engine::Ref*, ButtonTouchEvents> s_ButtonEventCache;

namespace {

constexpr float kPressDuration = 0.1f;
constexpr float kReleaseDuration = 0.05f;

// A button that died keeps its entry until the registry is cleared; another button
// may be born at its address and must not inherit the entry (it would never get a
// listener). The handles tell the two apart.
std::map<engine::Ref*, engine::WeakPtr<engine::Ref>> s_buttonHandles;

// Runs before each lookup in entryFor, so that a new button at a dead one's address counts as new
// and gets its listener.
void forgetDeadButtons() {
    for (auto it = s_buttonHandles.begin(); it != s_buttonHandles.end();) {
        if (it->second.expired()) {
            // The key is read through the iterator, so this comes before the erase that
            // invalidates it.
            s_ButtonEventCache.erase(it->first);
            it = s_buttonHandles.erase(it);
        } else {
            ++it;
        }
    }
}

// The entry of a live button, created empty when missing; `created` tells which.
ButtonTouchEvents& entryFor(engine::Button* button, bool& created) {
    forgetDeadButtons();
    // try_emplace leaves an existing entry and its callbacks untouched.
    auto [it, inserted] = s_ButtonEventCache.try_emplace(button);
    created = inserted;
    if (inserted) {
        s_buttonHandles[button] = engine::WeakPtr<engine::Ref>(button);
    }
    return it->second;
}

// Null after clearTouchAnswer, although the button's listener may still fire.
const ButtonTouchEvents* findEntry(engine::Ref* sender) {
    auto it = s_ButtonEventCache.find(sender);
    return it == s_ButtonEventCache.end() ? nullptr : &it->second;
}

// Stopping first keeps a press animation that is still running from pulling the scale the other
// way.
void scaleBack(engine::Node* node, float normalScale) {
    node->stopAllActions();
    node->runAction(engine::ScaleTo::create(kReleaseDuration, normalScale));
}

void answerWithFeedback(engine::Ref* sender, engine::TouchEventType type, float pressedScale,
                        float normalScale) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (node == nullptr) {
        return;
    }
    switch (type) {
        case engine::TouchEventType::Began:
            // This also drops a click still waiting in the sequence of the previous release.
            node->stopAllActions();
            node->runAction(engine::ScaleTo::create(kPressDuration, pressedScale));
            break;
        case engine::TouchEventType::Ended: {
            scaleBack(node, normalScale);
            // the click that is set when the finger lifts is the one that runs
            TouchAnswerCallback click;
            // The click is copied, so clearing or changing the registry during the shrink does not
            // affect it.
            if (const ButtonTouchEvents* entry = findEntry(sender)) {
                click = entry->touchEnded;
            }
            // Runs alongside the shrink started by scaleBack and lasts as long, so the click comes
            // about 0.05 s after the finger lifts.
            node->runAction(
                engine::Sequence::create({engine::ScaleTo::create(kReleaseDuration, normalScale),
                                          engine::CallFunc::create([click, sender] {
                                              if (click) {
                                                  click(sender);
                                              }
                                          })}));
            break;
        }
        case engine::TouchEventType::Canceled:
            scaleBack(node, normalScale);
            break;
        case engine::TouchEventType::Moved:
            break;
    }
}

void answerPlainly(engine::Ref* sender, engine::TouchEventType type) {
    const ButtonTouchEvents* entry = findEntry(sender);
    if (entry == nullptr) {
        return;
    }
    // A copy, because the callback may call touchAnswer or clearTouchAnswer and so replace or
    // destroy the entry while it runs.
    TouchAnswerCallback callback;
    switch (type) {
        case engine::TouchEventType::Began:
            callback = entry->touchBegan;
            break;
        case engine::TouchEventType::Moved:
            callback = entry->touchMoved;
            break;
        case engine::TouchEventType::Ended:
            callback = entry->touchEnded;
            break;
        case engine::TouchEventType::Canceled:
            callback = entry->touchCanceled;
            break;
    }
    if (callback) {
        callback(sender);
    }
}

}  // namespace

void touchAnswer(engine::Button* button, TouchAnswerCallback click, float pressedScale,
                 float normalScale) {
    if (button == nullptr) {
        return;
    }
    bool created = false;
    ButtonTouchEvents& entry = entryFor(button, created);
    entry.touchEnded = std::move(click);
    // The listener added with the entry reads the new click by itself; a second one is not needed.
    if (!created) {
        return;
    }
    button->addTouchEventListener(
        [pressedScale, normalScale](engine::Ref* sender, engine::TouchEventType type) {
            answerWithFeedback(sender, type, pressedScale, normalScale);
        });
}

void touchAnswer(engine::Button* button, TouchAnswerCallback touchBegan,
                 TouchAnswerCallback touchCanceled, TouchAnswerCallback touchEnded,
                 TouchAnswerCallback touchMoved) {
    if (button == nullptr) {
        return;
    }
    bool created = false;
    ButtonTouchEvents& entry = entryFor(button, created);
    // The order is that of the struct's fields. All four have the same type, so a swap would
    // compile unnoticed.
    entry = ButtonTouchEvents{std::move(touchBegan), std::move(touchCanceled),
                              std::move(touchEnded), std::move(touchMoved)};
    if (!created) {
        return;
    }
    button->addTouchEventListener(
        [](engine::Ref* sender, engine::TouchEventType type) { answerPlainly(sender, type); });
}

// Both maps go together: an entry without its handle would never be found dead. Listeners stay on
// living buttons; the feedback one still scales but finds no click.
void clearTouchAnswer() {
    s_ButtonEventCache.clear();
    s_buttonHandles.clear();
}
