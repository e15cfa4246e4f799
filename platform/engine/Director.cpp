/*
 * Drives engine time in fixed steps: a frame adds the animation interval to the clock, runs the
 * scheduler, then empties the autorelease pool.
 */
#include "engine/Director.h"

#include "engine/Ref.h"

namespace engine {

Director* Director::getInstance() {
    static Director director;
    return &director;
}

Director::Director() : m_mainThread(std::this_thread::get_id()) {}

void Director::mainLoop() {
    if (!m_animating) {
        return;
    }
    const auto dt = static_cast<float>(m_animationInterval);
    m_totalTime += m_animationInterval;
    ++m_totalFrames;
    m_scheduler.update(dt);
    AutoreleasePool::instance().clear();
}

void Director::runFrames(int count) {
    for (int i = 0; i < count; ++i) {
        mainLoop();
    }
}

void Director::advance(double seconds) {
    // The 1e-9 absorbs rounding in the summed clock, so 0.5 s at 1/60 takes 30 frames and not a
    // 31st.
    const double end = m_totalTime + seconds - 1e-9;
    while (m_animating && m_totalTime < end) {
        mainLoop();
    }
}

}  // namespace engine
