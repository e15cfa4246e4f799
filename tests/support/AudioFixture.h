// Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "support/RecordingAudioBackend.h"
#include "support/TestEnvironment.h"
#include "support/WavFile.h"

namespace testsupport {

// A fresh headless backend per test, and WAV files of known lengths.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_backend = std::make_shared<RecordingAudioBackend>();
        engine::AudioEngine::setBackend(m_backend);
        m_dir = makeTempDir("audio");
        // Silence at the default 8000 Hz: half a second is 4000 samples, a file of 8044 bytes with
        // its 44-byte header.
        m_halfSecond = writeFile(m_dir + "/half.wav", wavBytes(0.5));
        m_oneSecond = writeFile(m_dir + "/one.wav", wavBytes(1.0));
    }

    void TearDown() override {
        // The order matters: the sounds are stopped, two frames run while the backend is still
        // installed, and only then is it taken away.
        engine::AudioEngine::stopAll();
        engine::Director::getInstance()->runFrames(2);  // the backend's last tick
        engine::AudioEngine::setBackend(nullptr);
    }

    static void advance(double seconds) { engine::Director::getInstance()->advance(seconds); }

    // Kept under its recording type, so that a test can ask which playbacks were stopped.
    std::shared_ptr<RecordingAudioBackend> m_backend;
    std::string m_dir;
    std::string m_halfSecond;
    std::string m_oneSecond;
};

}  // namespace testsupport
