/*
 * Covers the way from a card's audio list to a playback: the random draw of a record, the choice
 * between a file on the device, a download and the offline tips, and which running audios a new
 * one stops. The tests call scanCard or playAudio directly and read the results from the recording
 * backend, the file table, the host's downloads and the log. A file already on the device starts
 * within the call, while a download needs settle() to bring its completion to the main thread.
 * Holding the host's replies lets a test put other events between a download's request and its
 * end.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "ScanFixture.h"
#include "net/Md5.h"

namespace {

using scantest::ScanTest;

constexpr long kLargest = 2147483647;  // 2^31 - 1, rounds up to 2^31 in single precision

// The expected values follow random / 2^31 * count with every step rounded to float and the result
// truncated. Floats just below 2^31 lie 128 apart, so the largest draws round up to 2^31 and give
// the count itself, one past the last index.
TEST(AudioDraw, TheIndexIsComputedInSinglePrecision) {
    struct Case {
        long random;
        std::size_t count;
        std::size_t index;
    };
    const Case cases[] = {
        {0, 1, 0},
        {kLargest, 1, 1},
        {2147483584, 1, 1},  // halfway between two floats:
                             // to the even one, 2^31
        {2147483583, 1, 0},
        {2147483520, 1, 0},
        {1073741824, 3, 1},
        {2147483520, 3, 2},
        {715827883, 3, 1},  // 0.33333334f * 3 rounds to 1
        {715827840, 3, 0},
        {kLargest, 4, 4},
        {1610612736, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.random << " of " << c.count);
        EXPECT_EQ(c.index, WumbleMainScene::audioIndexFor(c.random, c.count));
    }
}

// With a count of 1 the largest number gives index 1, which is outside the list, so it is rejected
// twice before 0 gives index 0. That makes three draws for one result.
TEST(AudioDraw, ADrawThatGivesTheCountIsDrawnAgain) {
    std::deque<long> numbers = {kLargest, kLargest, 0};
    int draws = 0;
    WumbleMainScene::setRandomSource([&] {
        ++draws;
        long next = numbers.front();
        numbers.pop_front();
        return next;
    });
    EXPECT_EQ(0u, WumbleMainScene::drawAudioIndex(1));
    EXPECT_EQ(3, draws);
    // The source refers to locals of this test, so it must be taken out before they go. The loop
    // below then runs on the default source.
    WumbleMainScene::setRandomSource(nullptr);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_LT(WumbleMainScene::drawAudioIndex(3), 3u);
    }
}

class CardAudioPlay : public ScanTest {};

TEST_F(CardAudioPlay, AOneRecordListAlwaysPlaysIt) {
    addCard("ABC-04", "ABC", 104);
    storeFreshList("ABC-04", {audio("a-1", "ABC-04", "abc04.mp3")});
    const std::string file = recordFile("abc04.mp3");
    int calls = 0;
    // Odd calls return a number that gives index 1 of 1 and is refused, even calls one that gives
    // index 0. Each scan thus takes two draws, ten for the five scans.
    WumbleMainScene::setRandomSource([&] { return ++calls % 2 == 1 ? kLargest : 12345L; });
    for (int i = 0; i < 5; ++i) {
        // No settle() is needed: the list is fresh and the file is recorded, so the audio starts
        // inside the call.
        WumbleMainScene::scanCard(104);
    }
    EXPECT_EQ(std::vector<std::string>(5, file), played());
    EXPECT_EQ(10, calls);
}

TEST_F(CardAudioPlay, EveryRecordTakesPartInTheDrawWhateverItsType) {
    addCard("animal-03", "animal", 43);
    storeFreshList("animal-03",
                   {audio("a-1", "animal-03", "s.mp3", DataCardAudioInfo::AdditionalSound),
                    audio("a-2", "animal-03", "d.mp3"), audio("a-3", "animal-03", "p.mp3")});
    const std::string sound = recordFile("s.mp3");
    const std::string desc = recordFile("d.mp3");
    const std::string pron = recordFile("p.mp3");
    // Of three records, 2147483520 picks index 2 (2.9999998), 0 picks index 0 and 2^30 picks index
    // 1 (1.5). The playing order is therefore pron, sound, desc, with the additional sound drawn
    // like the others.
    std::deque<long> numbers = {2147483520, 0, 1073741824};
    WumbleMainScene::setRandomSource([&] {
        long next = numbers.front();
        numbers.pop_front();
        return next;
    });
    for (int i = 0; i < 3; ++i) {
        WumbleMainScene::scanCard(43);
    }
    EXPECT_EQ((std::vector<std::string>{pron, sound, desc}), played());
}

// Follows one sequence of plays: main A, extra A, extra B, main B, extra B. An additional sound
// leaves the current main audio alone if both belong to the same card and stops it otherwise;
// other additional sounds keep running until a main audio starts.
TEST_F(CardAudioPlay, AnAdditionalSoundPlaysOverItsCardsMainAudioAndStopsAnotherCards) {
    const DataCardAudioInfo mainA = audio("a-0", "card-A", "a0.mp3");
    const DataCardAudioInfo extraA =
        audio("a-1", "card-A", "a1.mp3", DataCardAudioInfo::AdditionalSound);
    const DataCardAudioInfo extraB =
        audio("b-1", "card-B", "b1.mp3", DataCardAudioInfo::AdditionalSound);
    const DataCardAudioInfo mainB = audio("b-0", "card-B", "b0.mp3");
    const std::string a0 = recordFile("a0.mp3");
    const std::string a1 = recordFile("a1.mp3");
    const std::string b1 = recordFile("b1.mp3");
    const std::string b0 = recordFile("b0.mp3");

    WumbleMainScene::playAudio(mainA);
    WumbleMainScene::playAudio(extraA);
    // The ids are taken now because audioIdOf answers the first start of a name.
    const int mainAId = audioIdOf(a0);
    const int extraAId = audioIdOf(a1);
    EXPECT_TRUE(isPlaying(mainAId));
    EXPECT_TRUE(isPlaying(extraAId));
    EXPECT_TRUE(m_backend->stopped().empty());

    WumbleMainScene::playAudio(extraB);
    EXPECT_EQ(std::vector<int>{mainAId}, m_backend->stopped());
    EXPECT_TRUE(isPlaying(extraAId));
    EXPECT_TRUE(isPlaying(audioIdOf(b1)));
    // Three plays and one stop still leave three managed entries, so main A stays on the list
    // although it has been stopped.
    EXPECT_EQ(3u, PlayManager::managedCount());

    // a main audio stops every managed one and becomes the current one
    WumbleMainScene::playAudio(mainB);
    EXPECT_FALSE(isPlaying(extraAId));
    EXPECT_FALSE(isPlaying(audioIdOf(b1)));
    EXPECT_TRUE(isPlaying(audioIdOf(b0)));
    // Main B is now the current audio and extra B is of the same card, so b0 keeps playing.
    WumbleMainScene::playAudio(extraB);
    EXPECT_TRUE(isPlaying(audioIdOf(b0)));
}

TEST_F(CardAudioPlay, TheWebModulesAudioStopsBeforeACardAudioStarts) {
    recordFile("a0.mp3");
    WumbleMainScene::playAudio(audio("a-0", "card-A", "a0.mp3"));
    WumbleMainScene::playAudio(audio("a-0", "card-A", "a0.mp3"));
    // Holds the number of playbacks already started at each stop of the web audio. 0 and then 1
    // show that the stop comes before the start in both plays; a stop after the start would give 1
    // and 2.
    EXPECT_EQ((std::vector<size_t>{0, 1}), startsWhenWebAudioStopped());
}

TEST_F(CardAudioPlay, AMissingFileIsDownloadedAndPlayedOnTheMainThread) {
    serveFile("files/a0.mp3");
    WumbleMainScene::playAudio(audio("a-0", "card-A", "files/a0.mp3"));
    // The call has only asked for the file. Nothing may sound until the completion has been
    // handled in settle().
    EXPECT_TRUE(played().empty());
    settle();
    const DataFileInfo file =
        DataTableFile::instance()->findBySourceUrl(scantest::ScanTest::fileUrl("files/a0.mp3"));
    ASSERT_FALSE(file.fileId.empty());
    // A downloaded file is stored under its new record id plus the extension of the URL, not under
    // the name the URL carries.
    EXPECT_EQ(file.fileId + ".mp3", file.fileName);
    EXPECT_EQ(std::vector<std::string>{file.fileName}, played());
    EXPECT_EQ(1u, PlayManager::managedCount());
    // The download finishes off the main thread, so the start has to be handed over; the backend's
    // recorded thread ids show that it was.
    for (auto thread : m_backend->startThreads()) {
        EXPECT_EQ(std::this_thread::get_id(), thread);
    }
    ASSERT_EQ(1u, m_host->downloads().size());
    // The local path given to the host must end in the name stored in the table, or the record
    // would point to a file that is not there.
    EXPECT_EQ(file.fileName, m_host->downloads()[0].localPath.substr(
                                 m_host->downloads()[0].localPath.find_last_of('/') + 1));
}

// A later playAudio takes over the right to sound. The earlier download still finishes and is
// recorded, but it stays silent whichever reply comes first.
TEST_F(CardAudioPlay, OnlyTheLaterOfTwoDownloadsPlays) {
    for (bool laterFirst : {true, false}) {
        SCOPED_TRACE(laterFirst ? "the later one completes first" : "the earlier completes first");
        // gtest calls SetUp once per test, so each pass renews the fixture by hand to start with
        // empty tables and no recorded playbacks. The last SetUp is matched by gtest's own
        // TearDown.
        TearDown();
        SetUp();
        serveFile("files/first.mp3");
        serveFile("files/second.mp3");
        m_host->holdReplies(true);
        WumbleMainScene::playAudio(audio("a-1", "card-A", "files/first.mp3"));
        WumbleMainScene::playAudio(audio("b-1", "card-B", "files/second.mp3"));
        ASSERT_EQ(2u, m_host->heldReplies());
        // Replies are held in the order of the requests: 1 is the second file, 0 the first.
        m_host->releaseReply(laterFirst ? 1 : 0);
        settle();
        m_host->releaseReplies();
        m_host->holdReplies(false);
        settle();

        const DataFileInfo first =
            DataTableFile::instance()->findBySourceUrl(fileUrl("files/first.mp3"));
        const DataFileInfo second =
            DataTableFile::instance()->findBySourceUrl(fileUrl("files/second.mp3"));
        ASSERT_FALSE(first.fileId.empty());  // recorded for a later scan
        ASSERT_FALSE(second.fileId.empty());
        EXPECT_EQ(std::vector<std::string>{second.fileName}, played());
    }
}

// The later play starts at once, either from a recorded file or as the offline tips. The held
// download that ends afterwards must neither sound nor stop it, though its file is kept.
TEST_F(CardAudioPlay, ADownloadThatCompletesAfterALaterPlayStartedPlaysNothing) {
    for (bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "the later play is the offline tips" : "the later file is here");
        TearDown();
        SetUp();
        const std::string later = offline ? "offlineTips.mp3" : recordFile("b0.mp3");
        serveFile("files/a0.mp3");
        m_host->holdReplies(true);
        WumbleMainScene::playAudio(audio("a-0", "card-A", "files/a0.mp3"));
        if (offline) {
            // The connection goes only after the first request is out. The second file is not on
            // the device, so its play turns into the offline tips.
            setConnectivity(0);
            WumbleMainScene::playAudio(audio("b-0", "card-B", "files/b0.mp3"));
        } else {
            WumbleMainScene::playAudio(audio("b-0", "card-B", "b0.mp3"));
        }
        const int playing = audioIdOf(later);
        ASSERT_TRUE(isPlaying(playing));
        m_host->holdReplies(false);
        m_host->releaseReplies();
        settle();
        EXPECT_FALSE(
            DataTableFile::instance()->findBySourceUrl(fileUrl("files/a0.mp3")).fileId.empty());
        EXPECT_EQ(std::vector<std::string>{later}, played());
        EXPECT_TRUE(isPlaying(playing));
    }
}

TEST_F(CardAudioPlay, AFailedDownloadIsLoggedAndPlaysNothing) {
    // The host serves nothing under this URL, so the download fails, and no record may be left
    // that a later scan would take for a usable file.
    WumbleMainScene::playAudio(audio("a-1", "card-A", "files/nowhere.mp3"));
    settle();
    EXPECT_EQ(1, logCount("E/main:  download audio fial \n"));
    EXPECT_TRUE(played().empty());
    EXPECT_TRUE(
        DataTableFile::instance()->findBySourceUrl(fileUrl("files/nowhere.mp3")).fileId.empty());
}

// The tips replace what was playing but are not put under PlayManager. The managed count of 0
// shows both: a0 is off the list and the tips never came onto it.
TEST_F(CardAudioPlay, AFileNotOnTheDeviceWithoutAConnectionPlaysTheOfflineTipsUnmanaged) {
    const std::string a0 = recordFile("a0.mp3");
    WumbleMainScene::playAudio(audio("a-0", "card-A", "a0.mp3"));
    const int playing = audioIdOf(a0);
    setConnectivity(0);
    WumbleMainScene::playAudio(audio("a-1", "card-A", "files/elsewhere.mp3"));
    settle();
    EXPECT_FALSE(isPlaying(playing));
    EXPECT_EQ((std::vector<std::string>{a0, "offlineTips.mp3"}), played());
    EXPECT_EQ(0u, PlayManager::managedCount());
    EXPECT_TRUE(m_host->downloads().empty());
}

TEST_F(CardAudioPlay, ARecordWhoseFileHasGoneIsDownloadedAgain) {
    const std::string gone = recordFile("files/a0.mp3");
    // Removes the file but leaves its row, so the table alone would claim that the audio is
    // present.
    ASSERT_TRUE(engine::FileUtils::getInstance()->removeFile(fullFilePath(gone)));
    serveFile("files/a0.mp3");
    WumbleMainScene::playAudio(audio("a-0", "card-A", "files/a0.mp3"));
    settle();
    ASSERT_EQ(1u, m_host->downloads().size());
    const DataFileInfo file = DataTableFile::instance()->findBySourceUrl(fileUrl("files/a0.mp3"));
    // The new download has a name of its own, and the lookup by URL now answers that one instead
    // of the stale name.
    EXPECT_NE(gone, file.fileName);
    EXPECT_EQ(std::vector<std::string>{file.fileName}, played());
}

TEST_F(CardAudioPlay, ABusyPhoneDropsACompletedDownloadsPlay) {
    serveFile("files/a0.mp3");
    m_host->holdReplies(true);
    WumbleMainScene::playAudio(audio("a-0", "card-A", "files/a0.mp3"));
    // The call begins after the request and before its reply, so the phone state has to be looked
    // at again when the download completes. The file is still recorded.
    setCallState(1);
    m_host->holdReplies(false);
    m_host->releaseReplies();
    settle();
    EXPECT_TRUE(played().empty());
    EXPECT_FALSE(
        DataTableFile::instance()->findBySourceUrl(fileUrl("files/a0.mp3")).fileId.empty());
}

// final() closes the digest, so it has to come after the last update() and before toString().
std::string md5Of(const std::string& bytes) {
    WS_TOOLS::md5 digest;
    digest.update(bytes.data(), bytes.size());
    digest.final();
    return digest.toString();
}

// The service names each audio's MD5: a file that arrives cut short (a connection closed early
// without a length) plays nothing, stays unrecorded and is fetched whole at the next scan.
TEST_F(CardAudioPlay, AFileOtherThanItsDigestSaysIsNotPlayedAndFetchedAgain) {
    const std::string whole = scantest::wavBytes(scantest::kAudioSeconds);
    DataCardAudioInfo card = audio("a-0", "card-A", "files/a0.mp3");
    // audio() fills in a text such as "md5-files/a0.mp3", and the other tests play served files
    // under it although it is no digest of them. A real digest is needed here for the comparison
    // to reject anything.
    card.fileMd5 = md5Of(whole);
    m_host->serveFile(fileUrl("files/a0.mp3"), whole.substr(0, whole.size() / 2));
    WumbleMainScene::playAudio(card);
    settle();
    EXPECT_TRUE(played().empty());
    EXPECT_TRUE(DataTableFile::instance()->findBySourceUrl(card.fileUrl).fileId.empty());
    EXPECT_EQ(1, logCount("E/main:  download audio fial \n"));

    m_host->serveFile(fileUrl("files/a0.mp3"), whole);
    WumbleMainScene::playAudio(card);
    settle();
    // Two downloads show that the first, rejected file was not taken as present at the second
    // scan.
    ASSERT_EQ(2u, m_host->downloads().size());
    const DataFileInfo file = DataTableFile::instance()->findBySourceUrl(card.fileUrl);
    EXPECT_EQ(md5Of(whole), file.fileMd5);
    EXPECT_EQ(std::vector<std::string>{file.fileName}, played());
}

// A recorded file cut short (its digest is not the service's) is not played but fetched again.
TEST_F(CardAudioPlay, ARecordedFileOfAnotherDigestIsFetchedAgainBeforeItPlays) {
    const std::string whole = scantest::wavBytes(scantest::kAudioSeconds);
    const std::string stale = recordFile("files/a0.mp3");
    DataFileInfo record = DataTableFile::instance()->findBySourceUrl(fileUrl("files/a0.mp3"));
    // The file on disk comes from the same wavBytes call as `whole`, so only the recorded digest
    // differs. The flow must therefore compare the table's digest with the card's, and fetch again
    // on a mismatch.
    record.fileMd5 = md5Of("cut short");
    ASSERT_TRUE(DataTableFile::instance()->update(record));
    DataCardAudioInfo card = audio("a-0", "card-A", "files/a0.mp3");
    card.fileMd5 = md5Of(whole);
    m_host->serveFile(fileUrl("files/a0.mp3"), whole);

    WumbleMainScene::playAudio(card);
    // The stale file is on the device and could start at once. Silence here shows that it was
    // refused before the new download arrived.
    EXPECT_TRUE(played().empty());
    settle();
    ASSERT_EQ(1u, m_host->downloads().size());
    const DataFileInfo file = DataTableFile::instance()->findBySourceUrl(card.fileUrl);
    EXPECT_NE(stale, file.fileName);
    EXPECT_EQ(std::vector<std::string>{file.fileName}, played());
}

}  // namespace
