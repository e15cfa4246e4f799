// Any thread, as engine::AudioBackend.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/HeadlessAudioBackend.h"

// The app's audio on the phone: the activity's Java side plays the file (the host's
// AppActivity.playAudio, pauseAudio, resumeAudio, stopAudio, ids and paths as texts), while
// the native side keeps each playback's time from the file's own length on the engine clock,
// so that ends are noticed as the frames run. A host without those methods plays nothing
// aloud; the playbacks still last as long as their files.
class PhoneAudioBackend : public engine::AudioBackend {
public:
    PhoneAudioBackend();

    bool start(int audioId, const std::string& path, bool loop, float volume,
               EndHandler ended) override;
    void pause(int audioId) override;
    void resume(int audioId) override;
    void stop(int audioId) override;

private:
    std::shared_ptr<engine::HeadlessAudioBackend> m_clock;
};
