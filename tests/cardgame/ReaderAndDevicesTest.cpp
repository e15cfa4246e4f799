/*
 * Drives the scan flow from the host's side: reader frames, NFC taps, phone state and reader
 * connection. An event goes in through the fixture, settle() carries it to the main thread, and
 * the outcome is read from log lines and recorded playbacks. Reader reports are filtered by a card
 * mark, which a clear frame lifts, and by a spacing of more than a second, measured on the clock
 * that at() sets; NFC taps pass without either filter. The clock must therefore be set before a
 * frame is fired.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScanFixture.h"

namespace {

using scantest::ScanTest;

class ReaderAndDevices : public ScanTest {
protected:
    // Counts since SetUp, as the backend's list is not emptied by resetScanState or by clearing
    // the log. Callers that loop have to compare with an earlier count.
    int scanSounds() const {
        int count = 0;
        for (const auto& name : played()) {
            count += name == "scan.mp3" ? 1 : 0;
        }
        return count;
    }
};

// A frame is hex text: the marker AB, an event byte, then two bytes of card number. Event 03
// reports a card and 04 clears the mark, so AB03002A reports card 42. A dropped report still marks
// its card, which is why repeating it later does nothing until a clear comes.
TEST_F(ReaderAndDevices, ReaderTimelines) {
    struct Frame {
        double at;  // seconds after the start
        const char* hex;
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        std::vector<int> scanned;
    };
    const Case cases[] = {
        {"the first report of the process is accepted", {{0, "AB03002A"}}, {42}},
        {"the same card twice without a clear", {{0, "AB03002A"}, {5, "AB03002A"}}, {42}},
        {"a clear and a new report more than a second later",
         {{0, "AB03002A"}, {0.5, "AB040000"}, {1.5, "AB03002A"}},
         {42, 42}},
        {"a clear and a new report within the second: dropped and left marked",
         {{0, "AB03002A"}, {0.2, "AB040000"}, {0.6, "AB03002A"}, {3, "AB03002A"}},
         {42}},
        {"two cards half a second apart: the second stays marked until a clear",
         {{0, "AB03002A"}, {0.5, "AB03002B"}, {3, "AB03002B"}, {3.5, "AB040000"}, {4, "AB03002B"}},
         {42, 43}},
        {"the card number is big-endian", {{0, "ab030129ff"}}, {297}},
        // each would be the first report, so one taken as a report would keep 42 out
        {"another event, another marker or a short frame is ignored",
         {{0, "AB05002B"}, {0.1, "0003002C"}, {0.2, "AB0300"}, {0.3, "AB03002A"}},
         {42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes each timeline begin like a new process, with no card marked and no earlier report
        // to measure from.
        WumbleMainScene::resetScanState();
        engine::LogBuffer::clear();
        const size_t soundsBefore = static_cast<size_t>(scanSounds());
        for (const Frame& frame : c.frames) {
            at(frame.at);
            readerFrame(frame.hex);
            // Settling after each frame has it handled at its own time, before the clock moves on.
            settle();
        }
        EXPECT_EQ(c.scanned, scannedNumbers());
        EXPECT_EQ(soundsBefore + c.scanned.size(), static_cast<size_t>(scanSounds()));
        EXPECT_EQ(static_cast<int>(c.scanned.size()), logCount("scan card time space: "));
    }
}

TEST_F(ReaderAndDevices, AnAcceptedReportLogsTheSpacingAndPlaysTheScanSoundUnmanaged) {
    at(10);
    readerFrame("AB03002A");
    settle();
    ASSERT_EQ(1, scanSounds());
    // With no earlier report the spacing is counted from 0, so the whole clock value appears:
    // 1700000000.25 + 10.
    EXPECT_EQ(1, logCount("-----------> scan card time space: 1700000010.250000 \n"));
    EXPECT_EQ(0u, PlayManager::managedCount());
    at(11.5);
    // Lifts the mark of card 42, without which the same card would not be accepted again. The
    // spacing is then 11.5 - 10 = 1.5.
    readerFrame("AB040000");
    readerFrame("AB03002A");
    settle();
    EXPECT_EQ(1, logCount("-----------> scan card time space: 1.500000 \n"));
}

// Two taps without a clear and without the clock moving both scan. The fresh list and the recorded
// file keep the flow from sending any request.
TEST_F(ReaderAndDevices, NfcReportsOfTheSameCardScanItEachTime) {
    addCard("ABC-07", "ABC", 107);
    storeFreshList("ABC-07", {audio("a-1", "ABC-07", "abc07.mp3")});
    const std::string file = recordFile("abc07.mp3");
    tapCard(107);
    settle();
    tapCard(107);
    settle();
    EXPECT_EQ((std::vector<int>{107, 107}), scannedNumbers());
    EXPECT_EQ((std::vector<std::string>{file, file}), played());
    EXPECT_TRUE(m_host->requests().empty());
    EXPECT_EQ(0, scanSounds());  // no scan sound and no spacing for NFC
}

TEST_F(ReaderAndDevices, ACardMissingFromTheCatalogueIsLoggedAndPlaysNothing) {
    tapCard(999);
    settle();
    EXPECT_EQ(1, logCount("-------> CardId Is Empty \n"));
    EXPECT_TRUE(played().empty());
    EXPECT_TRUE(m_host->requests().empty());
}

TEST_F(ReaderAndDevices, ThePhoneStatePausesAndResumesAndABusyPhoneDropsScans) {
    addCard("ABC-07", "ABC", 107);
    storeFreshList("ABC-07", {audio("a-1", "ABC-07", "abc07.mp3")});
    const std::string file = recordFile("abc07.mp3");
    tapCard(107);
    settle();
    const int playing = audioIdOf(file);
    ASSERT_NE(-1, playing);

    setCallState(1);
    settle();
    EXPECT_TRUE(m_backend->isPaused(playing));
    tapCard(107);
    settle();
    EXPECT_EQ(1, logCount("-------> Phone State Is Not IDLE \n"));
    // Goes past the scan to show that playAudio itself refuses while the phone is busy; the one
    // playback so far remains the only one.
    WumbleMainScene::playAudio(audio("a-1", "ABC-07", "abc07.mp3"));
    EXPECT_EQ(1u, played().size());

    // Going from ringing to the call itself must not resume the audio. Only the idle state does,
    // and it continues the same playback id.
    setCallState(2);
    settle();
    EXPECT_TRUE(m_backend->isPaused(playing));
    setCallState(0);
    settle();
    EXPECT_FALSE(m_backend->isPaused(playing));
    EXPECT_TRUE(isPlaying(playing));
}

TEST_F(ReaderAndDevices, TheReaderConnectionIsStoredAndADisconnectStopsManagedAudio) {
    addCard("ABC-07", "ABC", 107);
    storeFreshList("ABC-07", {audio("a-1", "ABC-07", "abc07.mp3")});
    const std::string file = recordFile("abc07.mp3");

    // The host's code 0 means connected and 1 disconnected, the reverse of what the stored flag
    // holds.
    readerConnection(0);
    settle();
    EXPECT_TRUE(WumbleMainScene::readerConnected());
    EXPECT_EQ(1, logCount("--------> connected: true \n"));

    tapCard(107);
    settle();
    const int playing = audioIdOf(file);
    ASSERT_TRUE(isPlaying(playing));
    readerConnection(1);
    settle();
    EXPECT_FALSE(WumbleMainScene::readerConnected());
    EXPECT_EQ(1, logCount("--------> connected: false \n"));
    EXPECT_FALSE(isPlaying(playing));
    EXPECT_EQ(0u, PlayManager::managedCount());
}

TEST_F(ReaderAndDevices, RegisteringAgainAddsNoSecondListener) {
    // SetUp has registered the listeners already. A second set would handle the tap twice and give
    // 107, 107.
    WumbleMainScene::registerScanListeners();
    addCard("ABC-07", "ABC", 107);
    storeFreshList("ABC-07", {audio("a-1", "ABC-07", "abc07.mp3")});
    recordFile("abc07.mp3");
    tapCard(107);
    settle();
    EXPECT_EQ((std::vector<int>{107}), scannedNumbers());
}

// The app in the background runs no frames, yet what the host reports still runs: a call
// pauses the card's audio at once, and a card laid on the reader meanwhile plays when it is
// laid, not in a burst when the app returns.
TEST_F(ReaderAndDevices, InTheBackgroundACallPausesAudioAndReaderCardsPlayAsTheyAreLaid) {
    addCard("ABC-07", "ABC", 107);
    storeFreshList("ABC-07", {audio("a-1", "ABC-07", "abc07.mp3")});
    const std::string first = recordFile("abc07.mp3");
    addCard("ABC-08", "ABC", 108);
    storeFreshList("ABC-08", {audio("b-1", "ABC-08", "abc08.mp3")});
    const std::string second = recordFile("abc08.mp3");
    tapCard(107);
    settle();
    const int playing = audioIdOf(first);
    ASSERT_NE(-1, playing);

    auto* director = engine::Director::getInstance();
    director->stopAnimation();
    // Restarts the animation on any way out, including a failed ASSERT, so that TearDown and later
    // tests get a director that runs frames.
    struct Foreground {
        ~Foreground() { engine::Director::getInstance()->startAnimation(); }
    } foreground;
    const double engineTime = director->getTotalTime();

    setCallState(1);
    // With the animation stopped, mainLoop() runs the work handed to the main thread but no frame.
    // setCallState has already waited for the host, so one loop is enough.
    director->mainLoop();
    EXPECT_TRUE(m_backend->isPaused(playing));
    setCallState(0);
    director->mainLoop();
    EXPECT_FALSE(m_backend->isPaused(playing));

    at(5);
    // 0x006C is 108. readerFrame does not wait for the host, hence the waitIdle before the loop.
    readerFrame("AB03006C");
    m_host->waitIdle();
    director->mainLoop();
    EXPECT_EQ((std::vector<int>{107, 108}), scannedNumbers());
    EXPECT_EQ((std::vector<std::string>{first, "scan.mp3", second}), played());
    EXPECT_EQ(engineTime, director->getTotalTime());  // still no frame

    director->startAnimation();
    settle();
    // Frames run again after the return. The counts must stay as they are, or the cards would have
    // been kept back and played a second time.
    director->runFrames(5);
    EXPECT_EQ((std::vector<int>{107, 108}), scannedNumbers());
    EXPECT_EQ(3u, played().size());
}

// Frames that wait together for the main thread keep the spacing of their arrival.
TEST_F(ReaderAndDevices, TheSpacingIsMeasuredBetweenArrivalsNotBetweenHandlings) {
    struct Case {
        const char* name;
        double secondArrives;
        std::vector<int> scanned;
    };
    const Case cases[] = {
        {"1.5 s apart, handled in one frame: both scan", 1.5, {42, 43}},
        {"0.5 s apart, handled 3 s later: the second is dropped", 0.5, {42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WumbleMainScene::resetScanState();
        engine::LogBuffer::clear();
        at(0);
        readerFrame("AB03002A");
        // Waits for the host only and runs no main loop, so the frame has arrived at this time but
        // stays unhandled until settle() at 3 s. Measured at handling, both frames would be 0 s
        // apart and card 43 would be dropped in either case.
        m_host->waitIdle();
        at(c.secondArrives);
        readerFrame("AB03002B");
        m_host->waitIdle();
        at(3);
        settle();
        EXPECT_EQ(c.scanned, scannedNumbers());
        // The first report logs the full clock value, so a spacing of 1.5 appears only if the
        // second one was accepted.
        EXPECT_EQ(c.scanned.size() == 2 ? 1 : 0,
                  logCount("-----------> scan card time space: 1.500000 \n"));
    }
}

}  // namespace
