#include <atomic>
#include <thread>

#include "home/HomeFixture.h"
#include "home/MainScene.h"

namespace hometest {
namespace {

// Answers, downloads and ends of audio that come after the module was left.
class LateArrivalTest : public HomeTest {
protected:
    // "back", and the frames that replace the module and release it.
    void leave() {
        command("back");
        m_director->runFrames(2);
        ASSERT_NE(nullptr, dynamic_cast<MainScene*>(m_director->getRunningScene()));
    }

    void releaseHeld() {
        m_host->releaseReplies();
        m_host->holdReplies(false);
    }
};

TEST_F(LateArrivalTest, ADownloadFinishingAfterBackTouchesNothing) {
    open("Web_Month");
    engine::HeadlessWebViewBackend* page = keepPage();
    m_host->serveFile(kAudioA, "a");
    m_host->serveFile(kAudioB, "b");
    m_host->holdReplies(true);
    command("playAudio," + std::string(kAudioA) + ",onEnd");
    command("loadAudio," + std::string(kAudioB));
    ASSERT_EQ(2u, m_host->downloads().size());
    leave();

    releaseHeld();
    deliver();
    // the files are recorded all the same; nothing plays and the left page hears nothing
    EXPECT_FALSE(DataTableFile::instance()->findBySourceUrl(kAudioA).fileId.empty());
    EXPECT_FALSE(DataTableFile::instance()->findBySourceUrl(kAudioB).fileId.empty());
    EXPECT_TRUE(m_audio->started().empty());
    EXPECT_TRUE(page->evaluatedScripts().empty());
    EXPECT_EQ(0u, WebViewScene::downloadsInFlight());
}

TEST_F(LateArrivalTest, ADownloadFinishingBetweenBackAndTheSceneChangeTouchesNothing) {
    open("Web_Month");
    engine::HeadlessWebViewBackend* page = keepPage();
    m_host->serveFile(kAudioA, "a");
    m_host->holdReplies(true);
    command("playAudio," + std::string(kAudioA) + ",onEnd");
    command("back");
    // the module is left but still the running scene while the completion comes in
    releaseHeld();
    settle();
    m_director->runFrames(3);
    deliver();
    EXPECT_TRUE(m_audio->started().empty());
    EXPECT_TRUE(page->evaluatedScripts().empty());
}

TEST_F(LateArrivalTest, AnAnswerAfterBackIsDropped) {
    open("Web_Month");
    engine::HeadlessWebViewBackend* page = keepPage();
    const std::string url = std::string(kBase) + "/api/x.do";
    m_host->answerRequest(url + "?k=v", {true, R"({"success":true})"});
    m_host->answerRequest(url + "?k=w", {true, R"({"success":true})"});
    m_host->holdReplies(true);
    command("Get," + url + ",ok,fail,k:v");
    // one answer is already on its way to the main thread when the page goes back
    command("Get," + url + ",ok,fail,k:w");
    m_host->releaseReply(1);
    settle();
    leave();
    releaseHeld();
    deliver();
    EXPECT_TRUE(page->evaluatedScripts().empty());
}

TEST_F(LateArrivalTest, AnAudioEndingWhileThePageGoesBackTellsTheLeftPageNothing) {
    open("Web_Month");
    engine::HeadlessWebViewBackend* page = keepPage();
    recordFile(kAudioA, "file-a");
    recordFile(kAudioB, "file-b");
    command("playAudio," + std::string(kAudioA) + ",onA");
    command("playAudio," + std::string(kAudioB) + ",onB");
    const int a = startedAudio("file-a.mp3");
    const int b = startedAudio("file-b.mp3");

    // the player reports the end on a thread of its own, as a real backend does
    std::atomic<bool> go{false};
    std::thread player([&] {
        while (!go.load()) {
            std::this_thread::yield();
        }
        m_audio->finish(a);
        m_audio->finish(b);
    });
    go = true;
    command("back");
    player.join();
    m_director->runFrames(2);
    deliver();
    // a's end may have come first and been handed over; it reaches no left page
    EXPECT_TRUE(page->evaluatedScripts().empty());
}

TEST_F(LateArrivalTest, TheCardGameStoppingAudioWhileThePageCommandsIsSafe) {
    open("Web_Month");
    recordFile(kAudioA, "file-a");
    recordFile(kAudioB, "file-b");
    m_host->serveFile(kAudioC, "c");
    std::atomic<bool> done{false};
    std::thread cardGame([&] {
        while (!done.load()) {
            WebViewScene::_stopAllAudio();
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 20; ++i) {
        command("playAudio," + std::string(kAudioA) + ",onA");
        command("playAudio," + std::string(kAudioB));
        command("playAudio," + std::string(kAudioC) + ",onC");
        m_director->runFrames(1);
    }
    done = true;
    cardGame.join();
    WebViewScene::_stopAllAudio();
    deliver();
    EXPECT_TRUE(m_scene->playingAudio().empty());
    // every text handed to the page is made of whole call texts of the module's audio; c may
    // end without its name, when a stop of everything forgot it while c was downloading
    const std::vector<std::string> calls = {
        "onA(\"" + std::string(kAudioA) + "\");", "(\"" + std::string(kAudioB) + "\");",
        "onC(\"" + std::string(kAudioC) + "\");", "(\"" + std::string(kAudioC) + "\");"};
    for (std::string script : scripts()) {
        for (const std::string& call : calls) {
            for (size_t at = script.find(call); at != std::string::npos; at = script.find(call)) {
                script.erase(at, call.size());
            }
        }
        EXPECT_EQ("", script);
    }
}

TEST_F(LateArrivalTest, AModuleReplacedWithoutBackHearsNothingMore) {
    open("Web_Month");
    engine::HeadlessWebViewBackend* page = keepPage();
    recordFile(kAudioA, "file-a");
    m_host->serveFile(kAudioB, "b");
    m_host->holdReplies(true);
    command("playAudio," + std::string(kAudioA) + ",onA");
    command("playAudio," + std::string(kAudioB) + ",onB");
    const int a = startedAudio("file-a.mp3");
    // the service rejected the token, say: another scene replaces the module directly
    m_director->replaceScene(MainScene::create());
    m_director->runFrames(2);
    releaseHeld();
    deliver();
    m_audio->finish(a);
    WebViewScene::_stopAllAudio();
    deliver();
    EXPECT_TRUE(page->evaluatedScripts().empty());
    EXPECT_EQ(1u, m_audio->started().size());
}

}  // namespace
}  // namespace hometest
