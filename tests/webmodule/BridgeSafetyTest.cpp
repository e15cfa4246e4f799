/*
 * Drives the bridge with commands sent from a page that is either one of the module's own or a
 * foreign one, and checks what is carried out and which scripts come back. SetUp opens a module,
 * goForeign() and goHome() switch the page, and command() sends what a page would. Replies can be
 * held in m_host, so that the page changes between a question and its answer. Most results are
 * read from scripts(), the texts evaluated in the page, and from the records of m_host and
 * m_audio.
 */
#include <string>

#include "app/Helpers.h"
#include "base/BoundedJson.h"
#include "home/HomeFixture.h"
#include "webmodule/WebModulePages.h"

namespace hometest {
namespace {

// What the bridge lets a page do, and where what it answers may run.
class BridgeSafetyTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        open("Web_Month");
    }

    // A failed ASSERT returns only from this helper; the test that called it goes on.
    void goForeign() { ASSERT_TRUE(m_page->navigate(kForeign)); }
    void goHome() { ASSERT_TRUE(m_page->navigate(kOwnPage)); }

    // Lets the held replies go and also ends the holding, so later requests are answered as usual
    // until a test holds them again.
    void release() {
        m_host->releaseReplies();
        m_host->holdReplies(false);
    }

    static constexpr const char* kForeign = "https://elsewhere.example/page.html";
    static constexpr const char* kOwnPage = "file:///android_asset/Web/Web_Month/b.html";
};

// Valid JSON of exactly the given depth: nested(2) is "[[]]".
std::string nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST_F(BridgeSafetyTest, AnAnswerRunsOnlyIfOneOfOurPagesShowsWhenItArrives) {
    const std::string url = std::string(kBase) + "/api/user/data.do";
    // The Post answer is matched by its body, the Get answer by its query string, so each half of
    // the test has its own.
    m_host->answerRequest(url, "k=1", {true, R"({"success":true,"data":"secret"})"});
    m_host->answerRequest(url + "?k=2", {true, R"({"success":true,"data":"mine"})"});

    // asked from our page, answered while a foreign one shows
    m_host->holdReplies(true);
    command("Post," + url + ",onData,onFailed,k:1");
    goForeign();
    release();
    deliver();
    // The answer is dropped, yet the request still has to be counted as finished.
    EXPECT_TRUE(scripts().empty());
    EXPECT_EQ(0u, m_scene->requestsInFlight());

    // away and back to one of ours before the answer comes: it runs there
    goHome();
    m_host->holdReplies(true);
    command("Get," + url + ",onData,onFailed,k:2");
    goForeign();
    goHome();
    release();
    deliver();
    // Only the page showing on arrival matters, not the foreign one in between. The first argument
    // repeats the command with its parameters, the second is the JSON itself as a value.
    ASSERT_EQ(1u, scripts().size());
    EXPECT_EQ("onData(\"Get" + url + ",k:2\", {\"success\":true,\"data\":\"mine\"});",
              scripts()[0]);
}

TEST_F(BridgeSafetyTest, AudioNewsReachNoForeignPage) {
    recordFile(kAudioA, "file-a");
    recordFile(kAudioB, "file-b");
    command("playAudio," + std::string(kAudioA) + ",onEnd");
    command("playAudio," + std::string(kAudioB) + ",onEnd");
    const int a = startedAudio("file-a.mp3");
    goForeign();

    // One sound ends by itself and the other is stopped from outside, so both ways to an onEnd
    // call are covered. The list of playing audio must still be emptied, though no script runs.
    m_audio->finish(a);
    deliver();
    // the card game stops the rest
    WebViewScene::_stopAllAudio();
    deliver();
    EXPECT_TRUE(scripts().empty());
    EXPECT_TRUE(m_scene->playingAudio().empty());
}

TEST_F(BridgeSafetyTest, AForeignPageCanOnlyGoBack) {
    recordFile(kAudioA, "file-a");
    recordFile(kAudioB, "file-b");
    m_host->serveFile(kAudioC, "c");
    command("playAudio," + std::string(kAudioA));
    const int a = startedAudio("file-a.mp3");
    goForeign();

    const std::string service = std::string(kBase) + "/user/update.do";
    command("stopAudio," + std::string(kAudioA) + ";stopAllAudio;playAudio," +
            std::string(kAudioB) + ",steal");
    command("loadAudio," + std::string(kAudioC) + ";deleteAudio," + std::string(kAudioB));
    command("Get," + service + ",steal,steal;Post," + service + ",steal,steal,userName:x");
    settle();
    // Each check answers one of the commands above: the first sound was not stopped, the second
    // not started, nothing was fetched or asked for, and the record of the second is still there.
    EXPECT_TRUE(isPlaying(a));
    EXPECT_EQ(1u, m_audio->started().size());
    EXPECT_TRUE(m_host->downloads().empty());
    EXPECT_TRUE(m_host->requests().empty());
    EXPECT_FALSE(DataTableFile::instance()->findBySourceUrl(kAudioB).fileId.empty());
    EXPECT_TRUE(m_scene->audioCallbacks().empty());
    EXPECT_FALSE(m_scene->isBacking());

    // ignored commands before it do not keep "back" from running
    command("loadAudio," + std::string(kAudioC) + ";back");
    EXPECT_TRUE(m_scene->isBacking());
    EXPECT_TRUE(m_host->downloads().empty());
}

TEST_F(BridgeSafetyTest, CallbackNamesAreIdentifiersOrDottedPaths) {
    struct {
        std::string name;
        bool accepted;
    } cases[] = {
        {"onEnd", true},
        {"app.audio.onEnd", true},
        {"_done$2", true},
        {"$", true},
        {"a.new", true},
        {"alert(document.cookie)//", false},
        {"steal()", false},
        {"a b", false},
        {"a..b", false},
        {".a", false},
        {"a.", false},
        {"1a", false},
        {"a-b", false},
        {"x=1", false},
        {"a[0]", false},
        {"a'b", false},
        {"a\"b", false},
        {"a\\u0062", false},
        {"\xC3\xA9t\xC3\xA9", false},
        {"import", false},
        {"new", false},
        {"this.x", false},
    };
    const std::string url = std::string(kBase) + "/api/x.do";
    m_host->setDefaultAnswer({true, R"({"success":true})"});
    recordFile(kAudioA, "file-a");
    size_t requests = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_page->clearEvaluatedScripts();
        const size_t started = m_audio->started().size();
        command("playAudio," + std::string(kAudioA) + "," + c.name);
        // A refused name refuses the whole command: the sound is not even started.
        ASSERT_EQ(started + (c.accepted ? 1 : 0), m_audio->started().size());
        if (c.accepted) {
            m_audio->finish(startedAudio("file-a.mp3"));
            deliver();
            ASSERT_EQ(1u, scripts().size());
            EXPECT_EQ(c.name + "(\"" + std::string(kAudioA) + "\");", scripts()[0]);
        } else {
            EXPECT_TRUE(m_scene->audioCallbacks().empty());
        }

        // as the function of an answer, in either place
        command("Get," + url + "," + c.name + ",onFailed,n:" + std::to_string(requests));
        command("Get," + url + ",onDone," + c.name + ",m:" + std::to_string(requests));
        requests += c.accepted ? 2 : 0;
        EXPECT_EQ(requests, m_host->requests().size());
        deliver();
    }
}

TEST_F(BridgeSafetyTest, ThePlainFormsOfTheCommandsStillWork) {
    // no name at all is no name to refuse
    recordFile(kAudioA, "file-a");
    // The trailing comma leaves an empty name. The sound plays, and its end calls nothing.
    command("playAudio," + std::string(kAudioA) + ",");
    EXPECT_EQ(1u, m_audio->started().size());
    m_audio->finish(startedAudio("file-a.mp3"));
    deliver();
    EXPECT_TRUE(scripts().empty());
}

TEST_F(BridgeSafetyTest, TheInjectedGlobalsSpellTheirTextsAsScriptStrings) {
    // The quote, the backslash, the line feed and U+2028, given here as its three UTF-8 bytes,
    // must all come out escaped. Otherwise a token could end its string early and the rest would
    // run as script.
    EXPECT_EQ(
        "window.quillmoorGame = true;window.domainName = \"http://a.test/\\\"x\";"
        "window.quillmoorToken=function(){return \"t\\\"+steal()+\\\"\\\\\\n\\u2028\";};"
        "if(window.quillmoorInit){ window.quillmoorInit();}",
        WebModulePages::injectedGlobals("http://a.test/\"x", "t\"+steal()+\"\\\n\xE2\x80\xA8"));

    // The same through the page: the token is read when loading finishes, so it has to be set
    // before that.
    Http::token.set("a\";steal();\"");
    m_page->finishLoading();
    ASSERT_EQ(1u, scripts().size());
    EXPECT_NE(std::string::npos, scripts()[0].find("return \"a\\\";steal();\\\"\";}"))
        << scripts()[0];
}

TEST_F(BridgeSafetyTest, AnAudioTooLargeForAModuleIsNeitherKeptNorPlayed) {
    // One byte over the limit is the smallest size to be refused. The download is still made;
    // afterwards the file, its record and the pending entry must all be gone, or the second
    // request below would not fetch again.
    m_host->serveFile(kAudioA, std::string(WebViewScene::kMaxAudioBytes + 1, 'x'));
    command("playAudio," + std::string(kAudioA) + ",onEnd");
    ASSERT_EQ(1u, m_host->downloads().size());
    const std::string localPath = m_host->downloads()[0].localPath;
    deliver();
    EXPECT_TRUE(m_audio->started().empty());
    EXPECT_TRUE(DataTableFile::instance()->findBySourceUrl(kAudioA).fileId.empty());
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(localPath));
    EXPECT_TRUE(m_scene->pendingAudioUrls().empty());
    EXPECT_EQ(0u, WebViewScene::downloadsInFlight());

    // asked again, it is fetched again
    m_host->serveFile(kAudioA, "a");
    command("playAudio," + std::string(kAudioA) + ",onEnd");
    EXPECT_EQ(2u, m_host->downloads().size());
    deliver();
    EXPECT_EQ(1u, m_audio->started().size());
}

TEST_F(BridgeSafetyTest, OnlyBoundedJsonReachesThePageAsAValue) {
    struct {
        std::string answer;
        bool asValue;
    } cases[] = {
        {"[1,{\"a\":[2]}]", true},
        {nested(base::kJsonDepthLimit), true},
        {nested(base::kJsonDepthLimit + 1), false},
        {std::string(300000, '['), false},
        {std::string("{\"a\":1}\0;steal()", 16), false},
        {"not json", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.substr(0, 40));
        // An answer that is not accepted still reaches the page, but whole and as a quoted string.
        EXPECT_EQ(c.asValue ? c.answer : jsonQuoted(c.answer),
                  WebModulePages::answerArgument(c.answer));
    }

    // through the bridge: the NUL is spelled out, nothing after it runs
    const std::string url = std::string(kBase) + "/api/x.do";
    m_host->answerRequest(url + "?k=v", {true, std::string("{\"a\":1}\0;steal()", 16)});
    command("Get," + url + ",onList,onFailed,k:v");
    deliver();
    ASSERT_EQ(1u, scripts().size());
    EXPECT_EQ("onList(\"Get" + url + ",k:v\", \"{\\\"a\\\":1}\\u0000;steal()\");", scripts()[0]);
}

}  // namespace
}  // namespace hometest
