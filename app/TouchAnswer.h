// Main thread only.
#pragma once

#include <functional>
#include <map>

namespace engine {
class Button;
class Ref;
}  // namespace engine

using TouchAnswerCallback = std::function<void(engine::Ref* sender)>;

// The callbacks of one button, each taking the touched button; any may be empty.
struct ButtonTouchEvents {
    TouchAnswerCallback touchBegan;
    TouchAnswerCallback touchCanceled;
    TouchAnswerCallback touchEnded;
    TouchAnswerCallback touchMoved;
};

// Every button given a touchAnswer since the last clearTouchAnswer. The buttons are
// not owned; the listeners read this at the moment of each touch.
extern std::map<engine::Ref*, ButtonTouchEvents> s_ButtonEventCache;

// Press feedback: the button grows to pressedScale while the finger is down and
// shrinks back to normalScale when it lifts; the click runs once the shrink is
// over, and not at all when the finger lifts outside. On a button that already has
// an entry only the click changes; the listener and its scales stay.
void touchAnswer(engine::Button* button, TouchAnswerCallback click, float pressedScale,
                 float normalScale);

// A callback per touch phase, without feedback. On a button that already has an
// entry the four callbacks are replaced.
void touchAnswer(engine::Button* button, TouchAnswerCallback touchBegan,
                 TouchAnswerCallback touchCanceled, TouchAnswerCallback touchEnded,
                 TouchAnswerCallback touchMoved);

// Forgets every button; each scene's init calls it, as its buttons go with the old scene.
void clearTouchAnswer();
