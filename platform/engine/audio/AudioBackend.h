// Called by AudioEngine from any thread, never with the engine's lock held.
#pragma once

#include <functional>
#include <string>

namespace engine {

// What plays the sound. The engine keeps ids, states and finish callbacks; a backend only
// starts, pauses, resumes and stops playbacks and says when one has ended.
class AudioBackend {
public:
    // `completed` is true when the playback reached the end of its file, false when it
    // broke off (a decoding error, a lost device).
    using EndHandler = std::function<void(bool completed)>;

    virtual ~AudioBackend() = default;

    // Starts the file at the full path `path`. Answers false when it cannot be played; then
    // `ended` never runs. Otherwise `ended` runs once, on whatever thread notices the end,
    // unless the playback is stopped first; a looping playback never ends by itself.
    virtual bool start(int audioId, const std::string& path, bool loop, float volume,
                       EndHandler ended) = 0;
    virtual void pause(int audioId) = 0;
    virtual void resume(int audioId) = 0;
    // Never runs `ended`, and never waits for a thread that may be running it.
    virtual void stop(int audioId) = 0;
};

}  // namespace engine
