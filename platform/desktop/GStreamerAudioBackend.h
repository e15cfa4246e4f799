// Any thread. Ends are reported on GStreamer's own streaming threads; the backend must be
// released by its owner, never from inside a finish callback.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace desktop {

// Real sound: one playbin per playback. Starting waits until the file has been opened and
// decoded far enough to play (so a missing or undecodable file is refused at once); every
// later change of a playbin's state runs on a thread of the backend's own, so no caller
// waits for a streaming thread that may be waiting for it.
class GStreamerAudioBackend : public engine::AudioBackend {
public:
    struct Options {
        // A pipeline description of the sink, such as "fakesink sync=true". Empty: the
        // WUMBLE_AUDIO_SINK environment variable, else "autoaudiosink".
        std::string sink;
        double prerollTimeoutSeconds = 10;
        // For measurements: called on a streaming thread when a playback's first buffer that
        // holds a sample other than silence is rendered. Only sinks that hand their buffers
        // out (fakesink) report it.
        std::function<void(int audioId)> firstSound;
    };

    GStreamerAudioBackend();
    explicit GStreamerAudioBackend(Options options);
    ~GStreamerAudioBackend() override;  // stops every playback and waits for the teardowns

    bool start(int audioId, const std::string& path, bool loop, float volume,
               EndHandler ended) override;
    void pause(int audioId) override;
    void resume(int audioId) override;
    void stop(int audioId) override;

    // Returns once every state change and teardown asked for so far has run, and with them
    // the finish callbacks of the playbacks torn down. Not from a finish callback.
    void waitIdle();
    const std::string& sinkDescription() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace desktop
