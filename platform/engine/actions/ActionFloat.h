// Main thread only.
#pragma once

#include <functional>

#include "engine/actions/Action.h"

namespace engine {

// Tweens a number from one value to another over its duration, handing every step's value
// to a function (an opacity, a volume: anything that is not a node's own property).
class ActionFloat : public ActionInterval {
public:
    using Callback = std::function<void(float value)>;

    static ActionFloat* create(float duration, float from, float to, Callback callback);

    void update(float progress) override;

private:
    ActionFloat(float duration, float from, float to, Callback callback)
        : ActionInterval(duration), m_from(from), m_to(to), m_callback(std::move(callback)) {}

    float m_from;
    float m_to;
    Callback m_callback;
};

}  // namespace engine
