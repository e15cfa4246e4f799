/*
 * Runs each playback in two halves under one id: a headless backend that keeps its time and takes
 * the end handler, and static calls that have the activity make the sound. The headless half goes
 * first.
 */
#include "PhoneAudioBackend.h"

#include "host/Host.h"

namespace {

// Java methods here take texts only, so ids, flags and volumes are converted.
constexpr const char* kOneText = "(Ljava/lang/String;)V";
constexpr const char* kFourTexts =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";

void tell(const char* method, int audioId) {
    host::callStatic(host::kActivityClass, method, kOneText, {std::to_string(audioId)});
}

}  // namespace

PhoneAudioBackend::PhoneAudioBackend()
    : m_clock(std::make_shared<engine::HeadlessAudioBackend>()) {}

bool PhoneAudioBackend::start(int audioId, const std::string& path, bool loop, float volume,
                              EndHandler ended) {
    // A playback the clock refuses is never announced to Java.
    if (!m_clock->start(audioId, path, loop, volume, std::move(ended))) {
        return false;
    }
    // A looping playback at volume 0.5 sends "1" and "0.500000".
    host::callStatic(host::kActivityClass, "playAudio", kFourTexts,
                     {std::to_string(audioId), path, loop ? "1" : "0", std::to_string(volume)});
    return true;
}

void PhoneAudioBackend::pause(int audioId) {
    m_clock->pause(audioId);
    tell("pauseAudio", audioId);
}

void PhoneAudioBackend::resume(int audioId) {
    m_clock->resume(audioId);
    tell("resumeAudio", audioId);
}

void PhoneAudioBackend::stop(int audioId) {
    m_clock->stop(audioId);
    tell("stopAudio", audioId);
}
