/*
 * Runs the engine's director until a deadline or a condition, asking one shared hook on the way,
 * and records in a flag that the hook wanted to leave.
 */
#include "FrameLoop.h"

#include "engine/core/Director.h"

namespace {

std::function<bool()> g_eachTurn;
bool g_leaving = false;

}  // namespace

void FrameLoop::setEachTurn(std::function<bool()> eachTurn) {
    g_eachTurn = std::move(eachTurn);
}

bool FrameLoop::runUntil(Clock::time_point deadline, const std::function<bool()>& done) {
    engine::Director::getInstance()->runUntil(deadline, [&done] {
        // One false from the hook is final: nothing resets g_leaving, so later waits answer false
        // too.
        if (g_eachTurn && !g_eachTurn()) {
            g_leaving = true;
        }
        return g_leaving || (done && done());
    });
    return !g_leaving;
}

bool FrameLoop::runFrame() {
    auto* director = engine::Director::getInstance();
    return runUntil(Clock::now() +
                    std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double>(director->getAnimationInterval())));
}

bool FrameLoop::leaving() {
    return g_leaving;
}
