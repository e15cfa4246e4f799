/*
 * Forwards the app's playback calls to the engine's static AudioEngine and keeps no state of its
 * own.
 */
#include "bridge/PlayAudio.h"

#include "engine/audio/AudioEngine.h"

using engine::AudioEngine;

int PlayAudio::play(const std::string& filePath) {
    return AudioEngine::play(filePath, false, 1.0f, &AudioEngine::getDefaultProfile());
}

void PlayAudio::pause(int audioId) {
    AudioEngine::pause(audioId);
}

void PlayAudio::pauseAll() {
    AudioEngine::pauseAll();
}

void PlayAudio::resume(int audioId) {
    AudioEngine::resume(audioId);
}

void PlayAudio::resumeAll() {
    AudioEngine::resumeAll();
}

void PlayAudio::stop(int audioId) {
    AudioEngine::stop(audioId);
}

void PlayAudio::stopAll(int) {
    AudioEngine::stopAll();
}

int PlayAudio::getState(int audioId) {
    const int state = static_cast<int>(AudioEngine::getState(audioId));
    // Anything outside -1 to 2 is folded into -1, so an engine state of 3 reads as an error or
    // unknown id and callers meet just four values.
    return state < -1 || state > 2 ? -1 : state;
}

void PlayAudio::setFinishCallback(int audioId, const FinishCallback& callback) {
    AudioEngine::setFinishCallback(audioId, callback);
}
