// Any thread. Ends are reported on GStreamer's threads; release it on the main thread, after
// the audio engine has let it go.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "desktop/GStreamerAudioBackend.h"
#include "engine/audio/AudioBackend.h"

// GStreamer audio that prints one line per playback started, stopped or finished, with its
// file. When the chosen sink cannot play here, the rest of the run plays into a fake sink
// that keeps real time, so a machine without a sound device still runs every command.
class ReportingAudioBackend : public engine::AudioBackend {
public:
    static constexpr const char* kFakeSink = "fakesink sync=true";

    // Empty: the WUMBLE_AUDIO_SINK environment variable, else the machine's sound output
    // when one seems to be there, else the fake sink.
    static std::string chooseSink(const std::string& requested);

    explicit ReportingAudioBackend(const std::string& sink);
    ~ReportingAudioBackend() override;

    bool start(int audioId, const std::string& path, bool loop, float volume,
               EndHandler ended) override;
    void pause(int audioId) override;
    void resume(int audioId) override;
    void stop(int audioId) override;

    std::string sink() const;

    // The files playing now.
    std::vector<std::string> playing() const;
    // The files started since the last call.
    std::vector<std::string> takeStarted();

private:
    using Backend = desktop::GStreamerAudioBackend;
    struct Playback {
        std::string path;
        std::shared_ptr<Backend> backend;
    };

    std::shared_ptr<Backend> current() const;
    std::shared_ptr<Backend> fallBack();
    std::shared_ptr<Backend> backendOf(int audioId) const;
    std::string forget(int audioId);

    mutable std::mutex m_mutex;
    std::shared_ptr<Backend> m_backend;
    bool m_fake = false;
    std::map<int, Playback> m_playbacks;
    std::vector<std::string> m_started;
};
