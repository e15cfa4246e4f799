#include "bridge/PlayAudio.h"
#include "bridge/PlayManager.h"
#include "home/HomeFixture.h"

namespace hometest {
namespace {

using WebModuleAudioTest = HomeTest;

std::string url(const char* text) {
    return text;
}

TEST_F(WebModuleAudioTest, ARecordedAudioPlaysAtOnceAndAgainFromTheStart) {
    open("Web_Month");
    recordFile(kAudioA, "file-a");
    command("playAudio," + url(kAudioA));
    const int first = startedAudio("file-a.mp3");
    ASSERT_NE(-1, first);
    EXPECT_TRUE(isPlaying(first));
    EXPECT_EQ((std::map<std::string, int>{{kAudioA, first}}), m_scene->playingAudio());

    command("playAudio," + url(kAudioA) + ",onEnd");
    const int second = startedAudio("file-a.mp3");
    EXPECT_NE(first, second);
    EXPECT_FALSE(isPlaying(first));
    EXPECT_TRUE(isPlaying(second));
    EXPECT_EQ((std::map<std::string, int>{{kAudioA, second}}), m_scene->playingAudio());
    EXPECT_TRUE(m_host->downloads().empty());

    m_audio->finish(second);
    deliver();
    ASSERT_EQ(1u, scripts().size());
    EXPECT_EQ("onEnd(\"" + url(kAudioA) + "\");", scripts()[0]);
    EXPECT_TRUE(m_scene->playingAudio().empty());
    EXPECT_TRUE(m_scene->audioCallbacks().empty());
}

TEST_F(WebModuleAudioTest, AnAudioNotYetDownloadedIsDownloadedPlayedAndReportedOnce) {
    open("Web_Month");
    m_host->serveFile(kAudioA, "ID3 not really an mp3");
    // the download's report waits until the pending audio has been looked at
    m_host->holdReplies(true);
    command("playAudio," + url(kAudioA) + ",onEnd");
    ASSERT_EQ(1u, m_host->downloads().size());
    EXPECT_EQ(kAudioA, m_host->downloads()[0].url);
    EXPECT_EQ(std::vector<std::string>{kAudioA}, m_scene->pendingAudioUrls());
    m_host->releaseReplies();
    m_host->holdReplies(false);
    deliver();

    const DataFileInfo recorded = DataTableFile::instance()->findBySourceUrl(kAudioA);
    ASSERT_FALSE(recorded.fileId.empty());
    const int audioId = startedAudio(recorded.fileName);
    ASSERT_NE(-1, audioId);
    EXPECT_TRUE(m_scene->pendingAudioUrls().empty());
    EXPECT_TRUE(scripts().empty());

    // it plays out on the engine clock
    m_director->advance(engine::HeadlessAudioBackend::kDefaultLength + 0.1);
    deliver();
    ASSERT_EQ(1u, scripts().size());
    EXPECT_EQ("onEnd(\"" + url(kAudioA) + "\");", scripts()[0]);
    m_director->advance(1);
    deliver();
    EXPECT_EQ(1u, scripts().size());
    EXPECT_EQ(1u, m_audio->started().size());
    EXPECT_EQ(0u, WebViewScene::downloadsInFlight());
}

TEST_F(WebModuleAudioTest, TwoLoadsOfOneNewUrlStartOneDownloadAndARecordedUrlNone) {
    open("Web_Month");
    recordFile(kAudioB, "file-b");
    m_host->serveFile(kAudioA, "a");
    command("loadAudio," + url(kAudioA) + ";loadAudio," + url(kAudioA) + ";loadAudio," +
            url(kAudioB));
    command("loadAudio," + url(kAudioA));
    EXPECT_EQ(1u, m_host->downloads().size());
    deliver();
    EXPECT_FALSE(DataTableFile::instance()->findBySourceUrl(kAudioA).fileId.empty());
    EXPECT_TRUE(m_audio->started().empty());
    EXPECT_TRUE(m_scene->pendingAudioUrls().empty());

    // now recorded: no second download
    command("loadAudio," + url(kAudioA));
    EXPECT_EQ(1u, m_host->downloads().size());
}

TEST_F(WebModuleAudioTest, CommandsRunInOrderUntilOneEndsTheUrl) {
    open("Web_Month");
    recordFile(kAudioA, "file-a");
    recordFile(kAudioB, "file-b");
    command("playAudio," + url(kAudioA));
    const int first = startedAudio("file-a.mp3");

    command("stopAudio," + url(kAudioA) + ";playAudio," + url(kAudioB) + ",onB;loadAudio," +
            url(kAudioC));
    EXPECT_FALSE(isPlaying(first));
    const int second = startedAudio("file-b.mp3");
    EXPECT_TRUE(isPlaying(second));
    EXPECT_EQ((std::map<std::string, int>{{kAudioB, second}}), m_scene->playingAudio());
    EXPECT_TRUE(m_host->downloads().empty());
    EXPECT_TRUE(m_scene->pendingAudioUrls().empty());
}

TEST_F(WebModuleAudioTest, ABareLoadAudioEndsTheUrlAnUnknownCommandDoesNot) {
    open("Web_Month");
    recordFile(kAudioA, "file-a");
    command("playAudio," + url(kAudioA));
    int audioId = startedAudio("file-a.mp3");

    struct {
        std::string commands;
        bool stopsAll;
    } cases[] = {
        {"loadAudio;stopAllAudio", false},       {"loadAudio,a,b;stopAllAudio", false},
        {"stopAudio;stopAllAudio", false},       {"deleteAudio,a,b;stopAllAudio", false},
        {"playAudio,a,b,c;stopAllAudio", false}, {"playAudio;stopAllAudio", false},
        {"dance,1,2;stopAllAudio", true},        {";stopAllAudio", true},
        {"stopAllAudio,x;stopAllAudio", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commands);
        command(c.commands);
        EXPECT_EQ(!c.stopsAll, isPlaying(audioId));
        EXPECT_TRUE(m_host->downloads().empty());
        if (c.stopsAll) {
            command("playAudio," + url(kAudioA));
            audioId = startedAudio("file-a.mp3");
        }
    }
}

TEST_F(WebModuleAudioTest, AStoppedAudioNeverCallsThePage) {
    open("Web_Month");
    recordFile(kAudioA, "file-a");
    command("playAudio," + url(kAudioA) + ",onEnd");
    const int audioId = startedAudio("file-a.mp3");
    command("stopAudio," + url(kAudioA));
    EXPECT_FALSE(isPlaying(audioId));
    EXPECT_TRUE(m_scene->playingAudio().empty());
    m_director->advance(3);
    deliver();
    EXPECT_TRUE(scripts().empty());
    // the page's function stays named for the URL
    EXPECT_EQ((std::map<std::string, std::string>{{kAudioA, "onEnd"}}), m_scene->audioCallbacks());
}

TEST_F(WebModuleAudioTest, StoppingADownloadingAudioKeepsItFromPlaying) {
    open("Web_Month");
    m_host->serveFile(kAudioA, "a");
    m_host->holdReplies(true);
    command("playAudio," + url(kAudioA) + ",onEnd");
    command("stopAudio," + url(kAudioA));
    m_host->releaseReplies();
    m_host->holdReplies(false);
    deliver();
    EXPECT_FALSE(DataTableFile::instance()->findBySourceUrl(kAudioA).fileId.empty());
    EXPECT_TRUE(m_audio->started().empty());
}

TEST_F(WebModuleAudioTest, StopAllAudioStopsEverythingTheManagerHoldsAndTellsNobody) {
    open("Web_Month");
    recordFile(kAudioA, "file-a");
    recordFile(kAudioB, "file-b");
    command("playAudio," + url(kAudioA) + ",onA");
    command("playAudio," + url(kAudioB) + ",onB");
    m_host->holdReplies(true);
    command("loadAudio," + url(kAudioC));
    command("stopAllAudio");
    EXPECT_TRUE(m_audio->playing().empty());
    EXPECT_TRUE(m_scene->playingAudio().empty());
    EXPECT_TRUE(m_scene->pendingAudioUrls().empty());
    EXPECT_EQ(0u, PlayManager::managedCount());
    EXPECT_EQ(2u, m_scene->audioCallbacks().size());
    m_host->releaseReplies();
    m_host->holdReplies(false);
    deliver();
    EXPECT_TRUE(scripts().empty());
}

TEST_F(WebModuleAudioTest, StopAllOfTheCardGameTellsThePageOfEveryAudioInOneText) {
    open("Web_Month");
    recordFile(kAudioA, "file-a");
    recordFile(kAudioB, "file-b");
    command("playAudio," + url(kAudioB));
    command("playAudio," + url(kAudioA) + ",onA");
    const int a = startedAudio("file-a.mp3");
    const int b = startedAudio("file-b.mp3");
    m_host->holdReplies(true);
    command("loadAudio," + url(kAudioC));

    // the card game calls it from the host thread its scan runs on
    m_host->post([] { WebViewScene::_stopAllAudio(); });
    m_host->waitIdle();
    EXPECT_FALSE(isPlaying(a));
    EXPECT_FALSE(isPlaying(b));
    EXPECT_TRUE(m_scene->playingAudio().empty());
    EXPECT_TRUE(m_scene->audioCallbacks().empty());
    EXPECT_TRUE(m_scene->pendingAudioUrls().empty());
    m_director->runFrames(1);
    ASSERT_EQ(1u, scripts().size());
    EXPECT_EQ("onA(\"" + url(kAudioA) + "\");(\"" + url(kAudioB) + "\");", scripts()[0]);

    // nothing playing: the page is not called
    WebViewScene::_stopAllAudio();
    m_director->runFrames(1);
    EXPECT_EQ(1u, scripts().size());
    m_host->releaseReplies();
    m_host->holdReplies(false);
}

TEST_F(WebModuleAudioTest, NoModuleShownMeansStopAllOfTheCardGameDoesNothing) {
    recordFile(kAudioA, "file-a");
    // the card game's own sound is not a module's to stop
    const int cardSound = PlayAudio::play("file-a.mp3");
    ASSERT_NE(-1, cardSound);
    WebViewScene::_stopAllAudio();
    EXPECT_TRUE(isPlaying(cardSound));

    open("Web_Month");
    engine::HeadlessWebViewBackend* page = keepPage();
    command("playAudio," + url(kAudioA) + ",onA");
    command("back");
    WebViewScene::_stopAllAudio();
    m_director->runFrames(2);
    deliver();
    EXPECT_TRUE(page->evaluatedScripts().empty());
}

TEST_F(WebModuleAudioTest, NothingPlaysDuringACall) {
    open("Web_Month");
    recordFile(kAudioA, "file-a");
    for (auto state : {PhoneStateListener::PhoneRinging, PhoneStateListener::PhoneInCall}) {
        PhoneStateListener::report(state);
        command("playAudio," + url(kAudioA) + ",onEnd");
        command("playAudio," + url(kAudioB) + ",onEnd");
    }
    EXPECT_TRUE(m_audio->started().empty());
    EXPECT_TRUE(m_host->downloads().empty());
    EXPECT_TRUE(m_scene->audioCallbacks().empty());
}

TEST_F(WebModuleAudioTest, AFailedDownloadTellsNobodyAndALaterPlayTriesAgain) {
    open("Web_Month");
    command("playAudio," + url(kAudioA) + ",onEnd");
    deliver();
    EXPECT_TRUE(m_scene->pendingAudioUrls().empty());
    EXPECT_TRUE(m_audio->started().empty());
    EXPECT_TRUE(scripts().empty());

    m_host->serveFile(kAudioA, "a");
    command("playAudio," + url(kAudioA) + ",onEnd");
    EXPECT_EQ(2u, m_host->downloads().size());
    deliver();
    EXPECT_EQ(1u, m_audio->started().size());
}

TEST_F(WebModuleAudioTest, ARecordWhoseFileHasGoneIsDownloadedAgain) {
    open("Web_Month");
    const DataFileInfo stale = recordFile(kAudioA, "file-a");
    engine::FileUtils::getInstance()->removeFile(
        engine::FileUtils::getInstance()->getWritablePath() + stale.fileName);
    m_host->serveFile(kAudioA, "a");
    command("playAudio," + url(kAudioA) + ",onEnd");
    EXPECT_EQ(1u, m_host->downloads().size());
    deliver();
    ASSERT_EQ(1u, m_audio->started().size());
    EXPECT_NE(std::string::npos, m_audio->started()[0].path.find(m_host->downloads()[0].taskId));
}

TEST_F(WebModuleAudioTest, DeleteAudioRemovesTheFileAndItsRecord) {
    open("Web_Month");
    const DataFileInfo file = recordFile(kAudioA, "file-a");
    const std::string path = engine::FileUtils::getInstance()->getWritablePath() + file.fileName;
    command("deleteAudio," + url(kAudioB) + ";deleteAudio," + url(kAudioA));
    EXPECT_TRUE(DataTableFile::instance()->findBySourceUrl(kAudioA).fileId.empty());
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(path));
}

TEST_F(WebModuleAudioTest, DeleteAudioRemovesARecordWhoseFileHasGone) {
    open("Web_Month");
    const DataFileInfo stale = recordFile(kAudioA, "file-a");
    engine::FileUtils::getInstance()->removeFile(
        engine::FileUtils::getInstance()->getWritablePath() + stale.fileName);
    command("deleteAudio," + url(kAudioA));
    EXPECT_TRUE(DataTableFile::instance()->find("file-a").fileId.empty());
}

}  // namespace
}  // namespace hometest
