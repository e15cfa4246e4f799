/*
 * Turns action progress into a linearly interpolated number for a callback.
 */
#include "engine/actions/ActionFloat.h"

namespace engine {

ActionFloat* ActionFloat::create(float duration, float from, float to, Callback callback) {
    return finishCreate(new ActionFloat(duration, from, to, std::move(callback)), true);
}

void ActionFloat::update(float progress) {
    if (m_callback) {
        // The end passes m_to itself, because the float sum could miss it slightly.
        m_callback(progress >= 1 ? m_to : m_from + (m_to - m_from) * progress);
    }
}

}  // namespace engine
