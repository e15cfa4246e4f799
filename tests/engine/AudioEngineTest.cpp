/*
 * Plays short files through a headless backend and checks the ids, states and finish callbacks
 * that AudioEngine reports. Tests move time with advance() and look just before and just after the
 * expected end, for instance at 0.45 s and 0.55 s for a half-second file. The callbacks set by
 * follow() collect in m_finished, where an empty list means that no end was reported. The
 * backend's lists of started and stopped playbacks confirm the result from the other side.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/AudioFixture.h"

namespace {

using engine::AudioEngine;
using engine::AudioState;
using testsupport::AudioTest;

class HeadlessAudio : public AudioTest {
protected:
    // The thread is kept because it differs by cause: an end reached through advance() is reported
    // on the thread that advances, one forced with finish() on the thread that calls it.
    struct Finish {
        int id;
        std::string path;
        std::thread::id thread;
    };
    // Needs an id that play() has returned. The callback appends to m_finished without a lock, so
    // a test that ends a playback on another thread has to join that thread before it reads the
    // list.
    void follow(int id) {
        AudioEngine::setFinishCallback(id, [this](int audioId, const std::string& path) {
            m_finished.push_back(Finish{audioId, path, std::this_thread::get_id()});
        });
    }
    std::vector<Finish> m_finished;
};

TEST_F(HeadlessAudio, PlaysForTheLengthOfItsFileOnTheEngineClock) {
    const int id = AudioEngine::play(m_halfSecond);
    ASSERT_NE(AudioEngine::kInvalidAudioId, id);
    follow(id);
    EXPECT_EQ(AudioState::Playing, AudioEngine::getState(id));
    advance(0.45);
    EXPECT_TRUE(m_finished.empty());
    EXPECT_EQ(AudioState::Playing, AudioEngine::getState(id));
    advance(0.1);
    ASSERT_EQ(1u, m_finished.size());
    EXPECT_EQ(id, m_finished[0].id);
    EXPECT_EQ(m_halfSecond, m_finished[0].path);
    EXPECT_EQ(std::this_thread::get_id(), m_finished[0].thread);
    // Error is also the answer for an id that has finished or was stopped; it does not mean that
    // playing failed.
    EXPECT_EQ(AudioState::Error, AudioEngine::getState(id));
    advance(1.0);
    EXPECT_EQ(1u, m_finished.size());
}

TEST_F(HeadlessAudio, AFileOfUnknownKindPlaysForTheDefaultLength) {
    // The text file gives no length of its own, so the 2 s set here apply: 1.9 s falls short of
    // them and 2.1 s is past them.
    m_backend->setDefaultLength(2.0);
    const int id = AudioEngine::play(testsupport::writeFile(m_dir + "/notes.txt", "not audio"));
    follow(id);
    advance(1.9);
    EXPECT_TRUE(m_finished.empty());
    advance(0.2);
    EXPECT_EQ(1u, m_finished.size());
    ASSERT_EQ(1u, m_backend->started().size());
    EXPECT_DOUBLE_EQ(2.0, m_backend->started()[0].length);
}

TEST_F(HeadlessAudio, AMissingFileAnswersTheInvalidId) {
    EXPECT_EQ(AudioEngine::kInvalidAudioId, AudioEngine::play(m_dir + "/missing.mp3"));
    EXPECT_EQ(AudioEngine::kInvalidAudioId, AudioEngine::play(""));
    // Neither a missing file nor an empty path gets as far as the backend.
    EXPECT_TRUE(m_backend->started().empty());
}

TEST_F(HeadlessAudio, PausedTimeDoesNotCount) {
    const int id = AudioEngine::play(m_halfSecond);
    const int other = AudioEngine::play(m_oneSecond);
    follow(id);
    // 0.2 s before the pause and 0.25 s after it make 0.45 s, still short of the file's 0.5 s; the
    // final 0.1 s passes it. The 1.0 s spent paused would have ended the playback if it counted.
    advance(0.2);
    AudioEngine::pause(id);
    EXPECT_EQ(AudioState::Paused, AudioEngine::getState(id));
    EXPECT_EQ(AudioState::Playing, AudioEngine::getState(other));
    advance(1.0);
    EXPECT_TRUE(m_finished.empty());
    AudioEngine::resume(id);
    EXPECT_EQ(AudioState::Playing, AudioEngine::getState(id));
    advance(0.25);
    EXPECT_TRUE(m_finished.empty());
    advance(0.1);
    EXPECT_EQ(1u, m_finished.size());
}

TEST_F(HeadlessAudio, PauseAllAndResumeAllReachEveryPlayback) {
    const int first = AudioEngine::play(m_halfSecond);
    const int second = AudioEngine::play(m_oneSecond);
    // Paused on its own before pauseAll(), yet resumeAll() resumes it as well: an individual pause
    // does not outlast it.
    AudioEngine::pause(second);
    AudioEngine::pauseAll();
    EXPECT_EQ(AudioState::Paused, AudioEngine::getState(first));
    EXPECT_EQ(AudioState::Paused, AudioEngine::getState(second));
    AudioEngine::resumeAll();
    EXPECT_EQ(AudioState::Playing, AudioEngine::getState(first));
    EXPECT_EQ(AudioState::Playing, AudioEngine::getState(second));
    EXPECT_FALSE(m_backend->isPaused(first));
}

TEST_F(HeadlessAudio, AStoppedPlaybackNeverReportsItsEnd) {
    const int id = AudioEngine::play(m_halfSecond);
    follow(id);
    AudioEngine::stop(id);
    EXPECT_EQ(AudioState::Error, AudioEngine::getState(id));
    // The backend has dropped the stopped playback too, so there is nothing left to finish.
    EXPECT_FALSE(m_backend->finish(id));
    advance(1.0);
    EXPECT_TRUE(m_finished.empty());
    EXPECT_EQ(std::vector<int>{id}, m_backend->stopped());
}

TEST_F(HeadlessAudio, ALoopingPlaybackNeverEnds) {
    const int id = AudioEngine::play(m_halfSecond, true);
    follow(id);
    // Six times the length of the file.
    advance(3.0);
    EXPECT_TRUE(m_finished.empty());
    EXPECT_EQ(AudioState::Playing, AudioEngine::getState(id));
}

TEST_F(HeadlessAudio, ATestCanEndAPlaybackFromAnyThread) {
    const int id = AudioEngine::play(m_oneSecond);
    follow(id);
    std::thread::id ender;
    // join() comes before the checks, so what the thread wrote to ender and m_finished can be read
    // here without a lock.
    std::thread([&] {
        ender = std::this_thread::get_id();
        EXPECT_TRUE(m_backend->finish(id));
    }).join();
    ASSERT_EQ(1u, m_finished.size());
    EXPECT_EQ(ender, m_finished[0].thread);
    // Goes past the natural end at 1.0 s, which must not report the playback a second time.
    advance(1.5);
    EXPECT_EQ(1u, m_finished.size());
}

TEST_F(HeadlessAudio, AStartOnAnotherThreadCountsFromTheNextFrame) {
    int id = AudioEngine::kInvalidAudioId;
    // The thread is joined first, so id is set when follow() uses it. The callback is still in
    // time, since the playback does not end before advance() moves the clock.
    std::thread([&] { id = AudioEngine::play(m_halfSecond); }).join();
    ASSERT_NE(AudioEngine::kInvalidAudioId, id);
    follow(id);
    advance(0.45);
    EXPECT_TRUE(m_finished.empty());
    advance(0.1);
    EXPECT_EQ(1u, m_finished.size());
}

TEST_F(HeadlessAudio, ANewBackendStopsWhatTheOldOnePlays) {
    const int id = AudioEngine::play(m_halfSecond);
    follow(id);
    // m_backend still points to the old backend, so its stopped() list can be read after the swap.
    // Its playback counts as stopped and not as finished, hence no callback.
    AudioEngine::setBackend(std::make_shared<engine::HeadlessAudioBackend>());
    EXPECT_EQ(AudioState::Error, AudioEngine::getState(id));
    EXPECT_EQ(std::vector<int>{id}, m_backend->stopped());
    advance(1.0);
    EXPECT_TRUE(m_finished.empty());
}

}  // namespace
