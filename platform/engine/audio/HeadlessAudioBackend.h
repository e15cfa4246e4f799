// Any thread. Ends are noticed on the main thread as the engine clock advances, or on the
// thread that calls finish.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Guarded.h"
#include "engine/audio/AudioBackend.h"

namespace engine {

// Plays nothing aloud: a playback lasts as long as its file says (WAV or MP3), or the
// default length, measured on the engine clock. While anything plays, one function waits in
// the main thread's queue to follow the clock.
class HeadlessAudioBackend : public AudioBackend {
public:
    static constexpr double kDefaultLength = 1.0;

    struct Started {
        int audioId;
        std::string path;
        bool loop;
        float volume;
        double length;
    };

    explicit HeadlessAudioBackend(double defaultLength = kDefaultLength);
    ~HeadlessAudioBackend() override;

    bool start(int audioId, const std::string& path, bool loop, float volume,
               EndHandler ended) override;
    void pause(int audioId) override;
    void resume(int audioId) override;
    void stop(int audioId) override;

    // Ends the playback now, on the calling thread, as if it had played to its end.
    bool finish(int audioId);
    // Playbacks that have neither ended nor been stopped, paused ones included.
    std::vector<int> playing() const;
    bool isPaused(int audioId) const;
    // Every start so far, in order.
    std::vector<Started> started() const;
    void setDefaultLength(double seconds);

private:
    struct Playback {
        double length = 0;
        double played = 0;
        bool loop = false;
        bool paused = false;
        // the clock is read on the main thread only: a start elsewhere counts from the next tick
        bool clockStarted = false;
        double lastSeen = 0;
        EndHandler ended;
    };
    struct State {
        std::map<int, Playback> playbacks;
        std::vector<Started> started;
        double defaultLength = kDefaultLength;
        bool tickPending = false;
    };
    using SharedState = base::Guarded<State>;

    static void tick(const std::weak_ptr<SharedState>& weak);
    void scheduleTick();

    // shared with the pending tick, which may outlive this backend
    std::shared_ptr<SharedState> m_state;
};

}  // namespace engine
