// Any thread. Finish callbacks run on the thread where the backend notices the end: the
// main thread for the headless backend, a thread of the backend's own for the others.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace engine {

enum class AudioState { Error = -1, Initializing = 0, Playing = 1, Paused = 2 };

// How a group of playbacks is treated; the engine knows one, its default.
struct AudioProfile {
    std::string name = "default";
};

// Plays audio files, each playback under an id of its own. The backend is pluggable; until
// one is set, the headless backend plays on the engine clock.
class AudioEngine {
public:
    static constexpr int kInvalidAudioId = -1;
    using FinishCallback = std::function<void(int audioId, const std::string& filePath)>;

    // The file is found as FileUtils finds it. Answers kInvalidAudioId when it is missing
    // or cannot be played.
    static int play(const std::string& filePath, bool loop = false, float volume = 1.0f,
                    const AudioProfile* profile = nullptr);
    static void pause(int audioId);
    static void pauseAll();
    static void resume(int audioId);
    static void resumeAll();
    // A stopped playback's finish callback is not called.
    static void stop(int audioId);
    static void stopAll();
    // Error for an id that is not playing or paused (never played, stopped, ended).
    static AudioState getState(int audioId);
    // Called once when the playback has played to its end; replaces an earlier callback.
    static void setFinishCallback(int audioId, FinishCallback callback);

    static const AudioProfile& getDefaultProfile();
    static size_t getPlayingAudioCount();

    // Stops everything the old backend plays.
    static void setBackend(std::shared_ptr<AudioBackend> backend);
    static std::shared_ptr<AudioBackend> getBackend();

private:
    static void onEnded(int audioId, bool completed);
};

}  // namespace engine
