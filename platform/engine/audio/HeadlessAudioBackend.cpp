/*
 * Simulates playback without making a sound: each started file gets a length, and a tick on the
 * main thread adds up the time played until that length is reached. All state sits behind one lock
 * in a shared object. Starting a playback posts a tick unless one is pending, and each tick posts
 * the next while playbacks remain. End handlers are moved out under the lock and run after it is
 * released, since they may call back into the backend.
 */
#include "engine/audio/HeadlessAudioBackend.h"

#include <cmath>
#include <utility>

#include "engine/audio/AudioFileLength.h"
#include "engine/core/Director.h"

namespace engine {

namespace {

// the engine clock sums frame intervals: allow for rounding when a playback is due
constexpr double kClockSlack = 1e-6;

}  // namespace

HeadlessAudioBackend::HeadlessAudioBackend(double defaultLength)
    : m_state(std::make_shared<SharedState>()) {
    setDefaultLength(defaultLength);
}

HeadlessAudioBackend::~HeadlessAudioBackend() = default;

bool HeadlessAudioBackend::start(int audioId, const std::string& path, bool loop, float volume,
                                 EndHandler ended) {
    // The file is read before the lock is taken, so slow disk access does not hold up other
    // threads.
    const std::optional<double> fileLength = audio::audioFileLength(path);
    Director* director = Director::getInstance();
    const bool onMain = director->isMainThread();
    // The engine clock is read only on the main thread. A playback started elsewhere has no start
    // time yet, and its first tick supplies one.
    const double now = onMain ? director->getTotalTime() : 0;
    m_state->with([&](State& state) {
        Playback playback;
        playback.length = fileLength.value_or(state.defaultLength);
        playback.loop = loop;
        playback.clockStarted = onMain;
        playback.lastSeen = now;
        playback.ended = std::move(ended);
        // The record of starts is kept apart from the running playbacks, so it still lists those
        // that have ended.
        state.started.push_back(Started{audioId, path, loop, volume, playback.length});
        state.playbacks[audioId] = std::move(playback);
    });
    scheduleTick();
    return true;
}

void HeadlessAudioBackend::pause(int audioId) {
    m_state->with([&](State& state) {
        if (auto found = state.playbacks.find(audioId); found != state.playbacks.end()) {
            // The tick goes on updating lastSeen while paused, so time spent paused is not added
            // after a resume.
            found->second.paused = true;
        }
    });
}

void HeadlessAudioBackend::resume(int audioId) {
    m_state->with([&](State& state) {
        if (auto found = state.playbacks.find(audioId); found != state.playbacks.end()) {
            found->second.paused = false;
        }
    });
}

void HeadlessAudioBackend::stop(int audioId) {
    // the handler is dropped outside the lock: what it holds may reach back into this backend
    EndHandler dropped = m_state->with([&](State& state) {
        EndHandler handler;
        if (auto found = state.playbacks.find(audioId); found != state.playbacks.end()) {
            handler = std::move(found->second.ended);
            state.playbacks.erase(found);
        }
        return handler;
    });
}

// Ends a playback at once, as if its file had run out, looping or not. Removing the entry first
// keeps a later tick from reporting the same end again. Answers false when there is no such
// playback or it has no handler.
bool HeadlessAudioBackend::finish(int audioId) {
    EndHandler ended = m_state->with([&](State& state) {
        EndHandler handler;
        if (auto found = state.playbacks.find(audioId); found != state.playbacks.end()) {
            handler = std::move(found->second.ended);
            state.playbacks.erase(found);
        }
        return handler;
    });
    if (!ended) {
        return false;
    }
    ended(true);
    return true;
}

std::vector<int> HeadlessAudioBackend::playing() const {
    return m_state->with([](const State& state) {
        std::vector<int> ids;
        for (const auto& entry : state.playbacks) {
            ids.push_back(entry.first);
        }
        return ids;
    });
}

bool HeadlessAudioBackend::isPaused(int audioId) const {
    return m_state->with([&](const State& state) {
        auto found = state.playbacks.find(audioId);
        return found != state.playbacks.end() && found->second.paused;
    });
}

std::vector<HeadlessAudioBackend::Started> HeadlessAudioBackend::started() const {
    return m_state->with([](const State& state) { return state.started; });
}

void HeadlessAudioBackend::setDefaultLength(double seconds) {
    // Applies to later starts only, since a playback takes its length when it starts. Negative
    // values and NaN become 0.
    m_state->with([&](State& state) { state.defaultLength = seconds > 0 ? seconds : 0; });
}

void HeadlessAudioBackend::scheduleTick() {
    // The exchange answers the old flag, so of several threads starting playbacks together only
    // one posts a tick. The posting itself happens outside the lock.
    const bool post =
        m_state->with([](State& state) { return !std::exchange(state.tickPending, true); });
    if (post) {
        // A weak pointer, so that a tick still queued does not keep the state alive after the
        // backend is gone; it then finds nothing and ends the chain.
        std::weak_ptr<SharedState> weak = m_state;
        Director::getInstance()->getScheduler()->performFunctionInMainThread(
            [weak] { tick(weak); });
    }
}

void HeadlessAudioBackend::tick(const std::weak_ptr<SharedState>& weak) {
    std::shared_ptr<SharedState> shared = weak.lock();
    if (!shared) {
        return;
    }
    const double now = Director::getInstance()->getTotalTime();
    std::vector<EndHandler> ended;
    const bool again = shared->with([&](State& state) {
        for (auto it = state.playbacks.begin(); it != state.playbacks.end();) {
            Playback& playback = it->second;
            if (!playback.clockStarted) {
                // The first tick of a playback started off the main thread only sets the clock;
                // counting begins with the next one.
                playback.clockStarted = true;
            } else if (!playback.paused) {
                playback.played += now - playback.lastSeen;
            }
            playback.lastSeen = now;
            if (playback.played + kClockSlack < playback.length) {
                ++it;
            } else if (playback.loop) {
                // Keeps the position within the loop: a length of 2 with 5 seconds played leaves
                // 1. A zero length is set apart because fmod by 0 gives NaN.
                playback.played =
                    playback.length > 0 ? std::fmod(playback.played, playback.length) : 0;
                ++it;
            } else {
                ended.push_back(std::move(playback.ended));
                it = state.playbacks.erase(it);
            }
        }
        // Cleared under the same lock that found the table empty, so a start coming right after
        // sees it and posts a new tick.
        state.tickPending = !state.playbacks.empty();
        return state.tickPending;
    });
    if (again) {
        Director::getInstance()->getScheduler()->performFunctionInMainThread(
            [weak] { tick(weak); });
    }
    // The flag is settled before the handlers run, so one that starts another playback schedules
    // correctly and does not create a second chain of ticks.
    for (auto& handler : ended) {
        handler(true);
    }
}

}  // namespace engine
