/*
 * Plays generated audio files through GStreamer and checks what AudioEngine and the backend report
 * about start, pause, stop and end. The fixture installs its backend in the static AudioEngine and
 * takes it out again after each test. Sound files are written to a temporary folder and played,
 * and their end comes back through a callback on another thread, which Finishes collects. Tests
 * wait for that callback first and then for waitIdle, so that a second report would be counted
 * too.
 */
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/GStreamerAudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioFileLength.h"
#include "support/TestEnvironment.h"
#include "support/WavFile.h"

namespace {

using desktop::GStreamerAudioBackend;
using engine::AudioEngine;

// A 16-bit mono PCM WAV of a 440 Hz tone (silence at amplitude 0).
std::string writeTone(const std::string& path, double seconds, uint32_t rate = 16000,
                      double amplitude = 0.3) {
    return testsupport::writeFile(path, testsupport::wavBytes(seconds, rate, amplitude));
}

// Finish callbacks as they arrive, from whatever thread.
class Finishes {
public:
    // The returned function holds this object's address, so a Finishes has to live until its
    // playback can report no more. The id, path and thread of one call are stored under one lock,
    // so the same index in the three lists describes the same call.
    AudioEngine::FinishCallback callback() {
        return [this](int id, const std::string& path) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_ids.push_back(id);
                m_paths.push_back(path);
                m_threads.push_back(std::this_thread::get_id());
            }
            m_arrived.notify_all();
        };
    }
    // A condition, not a clock: the generous bound only keeps a broken build from hanging.
    bool waitForOne() {
        std::unique_lock<std::mutex> lock(m_mutex);
        // True at once when a finish came before the wait, and false only after 60 seconds with an
        // empty list.
        return m_arrived.wait_for(lock, std::chrono::seconds(60), [&] { return !m_ids.empty(); });
    }
    std::vector<int> ids() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ids;
    }
    std::vector<std::string> paths() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_paths;
    }
    std::vector<std::thread::id> threads() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<int> m_ids;
    std::vector<std::string> m_paths;
    std::vector<std::thread::id> m_threads;
};

class GStreamerAudio : public ::testing::Test {
protected:
    void SetUp() override {
        GStreamerAudioBackend::Options options;
        // a machine without a sound device still plays in real time; WUMBLE_AUDIO_SINK
        // chooses a real sink to listen to it
        if (!std::getenv("WUMBLE_AUDIO_SINK")) {
            // With sync=true fakesink keeps to the clock, so a 0.3 s tone takes about 0.3 s and
            // there is time to set a callback, pause or stop. Without it the tone would be over
            // almost at once.
            options.sink = "fakesink sync=true";
        }
        m_backend = std::make_shared<GStreamerAudioBackend>(options);
        AudioEngine::setBackend(m_backend);
        m_dir = testsupport::makeTempDir("gstreamer");
    }

    void TearDown() override {
        // Detached first, so that nothing reaches the backend through the engine while waitIdle
        // lets its work finish.
        AudioEngine::setBackend(nullptr);
        m_backend->waitIdle();
        m_backend.reset();
    }

    std::shared_ptr<GStreamerAudioBackend> m_backend;
    std::string m_dir;
};

TEST_F(GStreamerAudio, PlaysAGeneratedWavAndReportsItsEndOnce) {
    const std::string path = writeTone(m_dir + "/tone.wav", 0.3);
    Finishes finishes;
    const int id = AudioEngine::play(path);
    ASSERT_NE(AudioEngine::kInvalidAudioId, id);
    AudioEngine::setFinishCallback(id, finishes.callback());
    EXPECT_EQ(engine::AudioState::Playing, AudioEngine::getState(id));

    ASSERT_TRUE(finishes.waitForOne());
    m_backend->waitIdle();  // the playbin is torn down: nothing more can come from it
    EXPECT_EQ(std::vector<int>{id}, finishes.ids());
    EXPECT_EQ(std::vector<std::string>{path}, finishes.paths());
    EXPECT_NE(std::this_thread::get_id(), finishes.threads()[0]);  // a streaming thread
    EXPECT_EQ(engine::AudioState::Error, AudioEngine::getState(id));
}

TEST_F(GStreamerAudio, PausedAndResumedAudioStillEndsOnce) {
    Finishes finishes;
    const int id = AudioEngine::play(writeTone(m_dir + "/paused.wav", 0.2));
    ASSERT_NE(AudioEngine::kInvalidAudioId, id);
    AudioEngine::setFinishCallback(id, finishes.callback());
    AudioEngine::pause(id);
    EXPECT_EQ(engine::AudioState::Paused, AudioEngine::getState(id));
    // Returns although the audio is paused and has not ended; if it waited for the end as well,
    // resume would never be reached.
    m_backend->waitIdle();
    AudioEngine::resume(id);
    ASSERT_TRUE(finishes.waitForOne());
    m_backend->waitIdle();
    EXPECT_EQ(1u, finishes.ids().size());
}

TEST_F(GStreamerAudio, AStoppedAudioReportsNothing) {
    Finishes finishes;
    // Thirty seconds put the natural end far behind the stop, so a finish report could come only
    // from stopping. The low rate keeps the file small: 30 × 8000 samples of 2 bytes are 480000
    // bytes of sound.
    const int id = AudioEngine::play(writeTone(m_dir + "/long.wav", 30.0, 8000));
    ASSERT_NE(AudioEngine::kInvalidAudioId, id);
    AudioEngine::setFinishCallback(id, finishes.callback());
    AudioEngine::stop(id);
    m_backend->waitIdle();
    EXPECT_EQ(engine::AudioState::Error, AudioEngine::getState(id));
    EXPECT_TRUE(finishes.ids().empty());
}

TEST_F(GStreamerAudio, AMissingOrUndecodableFileAnswersTheInvalidId) {
    EXPECT_EQ(AudioEngine::kInvalidAudioId, AudioEngine::play(m_dir + "/missing.mp3"));

    const std::string junk = m_dir + "/junk.mp3";
    std::ofstream(junk) << "these bytes are not audio of any kind, however hard one looks";
    EXPECT_EQ(AudioEngine::kInvalidAudioId, AudioEngine::play(junk));
    // The backend is asked directly here, where failure is a plain false. The count after it shows
    // that the failed plays left nothing playing in the engine.
    EXPECT_FALSE(m_backend->start(1, m_dir + "/missing.wav", false, 1.0f, [](bool) {}));
    EXPECT_EQ(0u, AudioEngine::getPlayingAudioCount());
}

TEST_F(GStreamerAudio, PlaysMp3ThroughItsDecoder) {
    // encoded here with GStreamer's own MP3 encoder, where the machine has it
    ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
    GstElementFactory* encoder = gst_element_factory_find("lamemp3enc");
    if (!encoder) {
        GTEST_SKIP() << "no MP3 encoder to make a test file with";
    }
    // Only its existence mattered, but the lookup returned a reference that has to be given back.
    gst_object_unref(encoder);
    const std::string path = m_dir + "/tone.mp3";
    const std::string description =
        "audiotestsrc num-buffers=20 samplesperbuffer=1152 ! audio/x-raw,rate=44100,channels=1 ! "
        "lamemp3enc ! xingmux ! filesink location=" +
        path;
    GError* error = nullptr;
    GstElement* encode = gst_parse_launch(description.c_str(), &error);
    if (!encode) {
        // The message is copied before g_clear_error frees it.
        const std::string message = error ? error->message : "";
        g_clear_error(&error);
        GTEST_SKIP() << "cannot encode MP3 here: " << message;
    }
    gst_element_set_state(encode, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(encode);
    // Blocks until the pipeline ends, fails or 60 seconds pass; a timeout gives null, which counts
    // as not encoded. The end of stream has to be seen before the file is used, since only then
    // has the last data passed through the muxer to the file sink.
    GstMessage* done = gst_bus_timed_pop_filtered(
        bus, 60 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool encoded = done && GST_MESSAGE_TYPE(done) == GST_MESSAGE_EOS;
    if (done) {
        gst_message_unref(done);
    }
    gst_object_unref(bus);
    // An element has to be in the NULL state before its last reference is dropped. This also
    // closes the file that is read below.
    gst_element_set_state(encode, GST_STATE_NULL);
    gst_object_unref(encode);
    ASSERT_TRUE(encoded);

    // 20 × 1152 samples at 44.1 kHz; the encoder adds a little padding
    const auto length = engine::audio::audioFileLength(path);
    ASSERT_TRUE(length.has_value());
    // 23040 / 44100 is about 0.522 s, so lengths from about 0.422 s to 0.622 s pass.
    EXPECT_NEAR(20 * 1152 / 44100.0, *length, 0.1);

    Finishes finishes;
    const int id = AudioEngine::play(path);
    ASSERT_NE(AudioEngine::kInvalidAudioId, id);
    AudioEngine::setFinishCallback(id, finishes.callback());
    ASSERT_TRUE(finishes.waitForOne());
    m_backend->waitIdle();
    EXPECT_EQ(std::vector<int>{id}, finishes.ids());
}

TEST(GStreamerSink, TheEnvironmentChoosesTheSinkWhenTheOptionsDoNot) {
    const char* saved = std::getenv("WUMBLE_AUDIO_SINK");
    // Copied, because setenv and unsetenv below may invalidate the text that getenv pointed to.
    // Afterwards saved only tells whether there was a value to put back.
    const std::string restore = saved ? saved : "";
    setenv("WUMBLE_AUDIO_SINK", "fakesink", 1);
    EXPECT_EQ("fakesink", GStreamerAudioBackend().sinkDescription());
    unsetenv("WUMBLE_AUDIO_SINK");
    // With neither variable nor option the backend falls back to autoaudiosink; the option below
    // is then taken as given.
    EXPECT_EQ("autoaudiosink", GStreamerAudioBackend().sinkDescription());
    GStreamerAudioBackend::Options options;
    options.sink = "fakesink sync=true";
    EXPECT_EQ("fakesink sync=true", GStreamerAudioBackend(options).sinkDescription());
    if (saved) {
        setenv("WUMBLE_AUDIO_SINK", restore.c_str(), 1);
    }
}

// The measurement hook: a playback's first rendered sound is reported once; silence never.
TEST(GStreamerAudioFirstSound, IsReportedOnceForAToneAndNeverForSilence) {
    const std::string dir = testsupport::makeTempDir("gstreamer-sound");
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> sounded;
    int ended = 0;
    GStreamerAudioBackend::Options options;
    options.sink = "fakesink sync=true";
    // Both callbacks hold references to the locals above, which are declared before the backend
    // and so outlive it.
    options.firstSound = [&](int audioId) {
        std::lock_guard<std::mutex> lock(mutex);
        sounded.push_back(audioId);
    };
    auto backend = std::make_shared<GStreamerAudioBackend>(options);
    auto onEnd = [&](bool) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++ended;
        }
        changed.notify_all();
    };
    ASSERT_TRUE(backend->start(1, writeTone(dir + "/tone.wav", 0.2), false, 1.0f, onEnd));
    ASSERT_TRUE(
        backend->start(2, writeTone(dir + "/quiet.wav", 0.2, 16000, 0.0), false, 1.0f, onEnd));
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return ended == 2; }));
    }
    // Called with the mutex released, since the callbacks need it to finish. After this no first
    // sound can still be on its way when the list is read.
    backend->waitIdle();
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(std::vector<int>{1}, sounded);
}

}  // namespace
