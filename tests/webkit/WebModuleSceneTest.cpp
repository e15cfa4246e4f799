/*
 * Runs web modules in a real WebKit view and checks what the bridge grants to a module's own page,
 * to a foreign page and to frames. SetUp makes WebKit the backend of new web views and starts an
 * HTTP server on its own thread for the foreign pages; the service is played by m_host, whose
 * records of requests and downloads the tests read. A test creates a scene, runs it and stores its
 * web view in m_view, which page() and waitForFinish() depend on. Scripts go in through
 * evaluate(), and a visible effect is awaited before a test asserts that something did not happen.
 */
#include <gmock/gmock.h>
#include <gtk/gtk.h>
#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "WebKitFixture.h"
#include "cardgame/WumbleCardListScene.h"
#include "engine/core/FileUtils.h"
#include "home/HomeFixture.h"
#include "home/MainScene.h"
#include "store/DataTableFile.h"
#include "support/TestEnvironment.h"

namespace webkittest {
namespace {

// A web module shown by WebKit, and a page of someone else's on a local server.
class WebModuleSceneTest : public hometest::HomeTest {
protected:
    // GTK has to be up before a WebKit view exists, and the factory has to be set before a test
    // creates its scene. A failed assertion leaves this method at once; GoogleTest then skips the
    // test body but still calls TearDown.
    void SetUp() override {
        ASSERT_TRUE(desktop::WebKitWebViewBackend::startGtk()) << "no display";
        hometest::HomeTest::SetUp();
        engine::WebView::setBackendFactory([]() -> std::unique_ptr<engine::WebViewBackend> {
            return desktop::WebKitWebViewBackend::create();
        });
        // Handlers run on the server's threads while the test reads the count on its own, hence
        // the atomic counter.
        m_server.Get("/foreign.html", [this](const httplib::Request&, httplib::Response& res) {
            ++m_served;
            res.set_content("<!DOCTYPE html><title>elsewhere</title><p>someone else's page</p>",
                            "text/html");
        });
        m_server.Get("/attack.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                std::string("<!DOCTYPE html><body><script>") + frameAttempts() + "</script>",
                "text/html");
        });
        // Bound here and not on the thread, so that the port picked by the system is known before
        // a test builds a URL from it. A failed bind gives a negative value.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(m_port, 0);
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }

    // The scene side is torn down while the server is still up. stop() makes listen_after_bind()
    // return, which lets join() finish; destroying a std::thread that is still joinable would end
    // the process. The joinable() test covers a SetUp that gave up before the thread was started.
    void TearDown() override {
        hometest::HomeTest::TearDown();
        engine::WebView::setBackendFactory(nullptr);
        m_server.stop();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    // Needs m_view to be set. The cast gives null for another kind of backend, so the tests assert
    // the result once before they use it.
    desktop::WebKitWebViewBackend* page() const {
        return dynamic_cast<desktop::WebKitWebViewBackend*>(m_view->getBackend());
    }

    // Until the web view has reported `url` finished (the scene has been told before us).
    bool waitForFinish(const std::string& url) {
        // Forgets the address of an earlier load, so that only a load finishing from here on can
        // satisfy the wait.
        m_finished.clear();
        // The unary plus turns the lambda into the plain function pointer that G_CALLBACK casts.
        // Such a lambda can capture nothing, so the fixture travels as the data pointer.
        const gulong handler = g_signal_connect(
            page()->widget(), "load-changed", G_CALLBACK(+[](GtkWidget*, int event, gpointer data) {
                auto* self = static_cast<WebModuleSceneTest*>(data);
                if (event == 3 /* WEBKIT_LOAD_FINISHED */) {
                    // Keeps the address and not just the event, so that the end of some other
                    // page's load does not end the wait.
                    self->m_finished = self->page()->currentURL();
                }
            }),
            this);
        const bool seen = waitFor([&] { return m_finished == url; });
        // Disconnected whether or not the address was seen: the handler holds a pointer to this
        // fixture, and each further call would add one more.
        g_signal_handler_disconnect(page()->widget(), handler);
        return seen;
    }

    // Compares only the start, so a request with a query string after `url` counts as well. So
    // would a longer path: /api/owner matches /api/own.
    bool requested(const std::string& url) const {
        for (const auto& request : m_host->requests()) {
            if (request.url.rfind(url, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    // What a frame inside a module page tries: the service with the user's token, a
    // download, a cached audio's removal, each on its own way to the scheme; then it tells
    // the page.
    static std::string frameAttempts() {
        // Three calls in three ways make nine tries, started 40 ms apart at 0, 40 and so on up to
        // 320 ms. The loops run through before the first timer fires, so n is 9 in the last line
        // and 'tried' is posted at 40 * 9 + 300 = 660 ms, after the last try. Each try has its own
        // timer and catch, so one that throws does not stop the others. The calls carry no
        // wumbleBridgeKey.
        const std::string base = hometest::kBase;
        return "var calls = ['quillmoor://Post," + base +
               "/api/framed,ok,fail,a:1',"
               "  'quillmoor://loadAudio,http://files.test/framed.mp3',"
               "  'quillmoor://deleteAudio," +
               base +
               "/files/audio/7.mp3'];"
               "var ways = [function (c) { location.href = c; },"
               "  function (c) { top.location.href = c; },"
               "  function (c) { window.open(c); }];"
               "var n = 0;"
               "calls.forEach(function (c) { ways.forEach(function (way) {"
               "  setTimeout(function () { try { way(c); } catch (e) {} }, 40 * n++);"
               "}); });"
               "setTimeout(function () { parent.postMessage('tried', '*'); }, 40 * n + 300);";
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<int> m_served{0};
    std::string m_finished;
};

TEST_F(WebModuleSceneTest, AForeignPageLearnsNoTokenAndItsBridgeCallsAreNotMade) {
    WebViewScene* scene = WebViewScene::createWithDir("Web_Api", false, "");
    ASSERT_NE(nullptr, scene);
    scene->setBackScene([] { return MainScene::create(); });
    m_director->runWithScene(scene);
    m_view = scene->getWebView();
    ASSERT_NE(nullptr, page()) << "the scene's web view is not WebKit's";

    // the module itself is told who is signed in, and may call the service
    ASSERT_TRUE(waitForValue(*page(), "typeof window.quillmoorToken", "function"));
    EXPECT_EQ(hometest::kToken, evaluate(*page(), "window.quillmoorToken()"));
    EXPECT_EQ(hometest::kBase, evaluate(*page(), "window.domainName"));
    // The script ends in 1 so that its value is true for the assertion, whatever the call before
    // it returns.
    ASSERT_TRUE(evaluate(*page(), "Quillmoor.post('/api/own', {a: 1}, function () {}); 1"));
    ASSERT_TRUE(waitFor([&] { return requested(std::string(hometest::kBase) + "/api/own"); }));

    const std::string foreign = "http://127.0.0.1:" + std::to_string(m_port) + "/foreign.html";
    ASSERT_TRUE(evaluate(*page(), "location.href = '" + foreign + "'; 1"));
    ASSERT_TRUE(waitForFinish(foreign));
    // One request shows that the page really came from the local server, and was not fetched a
    // second time.
    EXPECT_EQ(1, m_served.load());
    // typeof gives "undefined" for a missing global where reading it by name would throw, so one
    // string can report on all three.
    EXPECT_EQ("undefined,undefined,undefined",
              evaluate(*page(),
                       "[typeof window.quillmoorToken, typeof window.domainName, "
                       "typeof window.quillmoorGame].join()"));

    // a frame of the service's own inside the foreign page does not make the page ours
    ASSERT_TRUE(evaluate(
        *page(), std::string("var f = document.createElement('iframe'); f.src = '") +
                     hometest::kBase +
                     "/framed.html'; document.body.appendChild(f); "
                     "setTimeout(function () { document.body.dataset.framed = 'yes'; }, 1000); 1"));
    // The flag is set a second after the frame is added, which gives the frame time to load before
    // the page's address is checked again.
    ASSERT_TRUE(waitForValue(*page(), "document.body.dataset.framed", "yes"));
    EXPECT_EQ(foreign, m_view->getCurrentURL());
    // The page sends the key it can read itself, so the call must be refused because of the page
    // that shows, not because of a missing key.
    ASSERT_TRUE(evaluate(*page(),
                         std::string("location.href = 'quillmoor://' + wumbleBridgeKey + ';Post,") +
                             hometest::kBase + "/api/framed,ok,fail,a:1'; 1"));
    deliver();

    // a service call, then leaving: only the leaving is honoured
    ASSERT_TRUE(evaluate(*page(),
                         std::string("location.href = 'quillmoor://' + wumbleBridgeKey + ';Post,") +
                             hometest::kBase + "/api/foreign,ok,fail,a:1;back'; 1"));
    // "back" stands behind the Post in the same address, so reaching the MainScene given to
    // setBackScene shows that the command was handled. Only then does the absence of /api/foreign
    // mean anything.
    ASSERT_TRUE(waitFor(
        [&] { return dynamic_cast<MainScene*>(m_director->getRunningScene()) != nullptr; }));
    deliver();
    EXPECT_FALSE(requested(std::string(hometest::kBase) + "/api/foreign"));
    EXPECT_FALSE(requested(std::string(hometest::kBase) + "/api/framed"));
}

TEST_F(WebModuleSceneTest, AFrameInsideAModulePageGetsNothingOfTheBridge) {
    const std::string cached = std::string(hometest::kBase) + "/files/audio/7.mp3";
    // The module caches one audio itself first, so that the frames' deleteAudio has a real record
    // to remove.
    m_host->serveFile(cached, "cached sound");
    WebViewScene* scene = WebViewScene::createWithDir("Web_Api", false, "");
    ASSERT_NE(nullptr, scene);
    m_director->runWithScene(scene);
    m_view = scene->getWebView();
    ASSERT_NE(nullptr, page());
    ASSERT_TRUE(waitForValue(*page(), "typeof window.quillmoorToken", "function"));
    bool loaded = false;
    scene->loadAudio(cached, [&](const DataFileInfo&) { loaded = true; });
    // deliver() is called on each round of the wait, since the download's result has to be handed
    // over before the callback can set `loaded`.
    ASSERT_TRUE(waitFor([&] {
        deliver();
        return loaded;
    }));
    // The module's own download is already counted here; the frames must not add to it.
    const size_t downloads = m_host->downloads().size();

    // a frame of a data: URL and one of someone else's, inside the module's own page
    std::string inlineFrame;
    // The text ends up in a data: URL inside a single-quoted script string. A bare quote would end
    // that string and a bare percent sign would start an escape, so 'tried' becomes %27tried%27.
    for (char c : "<body><script>" + frameAttempts() + "</script>") {
        inlineFrame += c == '\''  ? std::string("%27")
                       : c == '%' ? std::string("%25")
                                  : std::string(1, c);
    }
    const std::string foreign = "http://127.0.0.1:" + std::to_string(m_port) + "/attack.html";
    // The listener is in place before the frames are added, so neither message can be missed. Each
    // frame posts one when its tries are over, hence the 2 awaited below.
    ASSERT_TRUE(
        evaluate(*page(),
                 "window.tried = 0; addEventListener('message', function () { ++tried; });"
                 "['data:text/html," +
                     inlineFrame + "', '" + foreign +
                     "'].forEach("
                     "function (src) { var f = document.createElement('iframe'); f.src = src;"
                     " document.body.appendChild(f); }); 1"));
    ASSERT_TRUE(waitForValue(*page(), "tried", "2"));

    // the page itself still calls the service, after every try of the frames
    ASSERT_TRUE(evaluate(*page(), "Quillmoor.post('/api/own', {a: 1}, function () {}); 1"));
    ASSERT_TRUE(waitFor([&] { return requested(std::string(hometest::kBase) + "/api/own"); }));
    deliver();
    EXPECT_FALSE(requested(std::string(hometest::kBase) + "/api/framed"));
    EXPECT_EQ(downloads, m_host->downloads().size());
    // The record still has its file id, so deleteAudio was not carried out. The address below
    // shows that setting top.location did not move the page either.
    EXPECT_TRUE(DataTableFile::instance()->findBySourceUrl(cached).fileId.size() > 0);
    EXPECT_EQ(scene, m_director->getRunningScene());
    EXPECT_EQ("file:///android_asset/Web/Web_Api/index.html", m_view->getCurrentURL());
}

TEST_F(WebModuleSceneTest, AModuleWhosePageNameIsNoPlainAsciiIsToldWhoIsSignedIn) {
    // WebKit reports such an address escaped; the page is the one it serves
    const std::string root = testsupport::makeTempDir("named-modules");
    engine::FileUtils::getInstance()->addSearchPath(root, true);
    for (const std::string dir : {"Web/Web My Cards", "Web/Web_\u5c0f\u660e"}) {
        std::filesystem::create_directories(root + dir);
        // The temporary stream is closed at the end of the statement, so the page is fully written
        // before a scene opens it.
        std::ofstream(root + dir + "/index.html")
            << "<!DOCTYPE html><script src='../common/quillmoor.js'></script><p>named</p>";
    }
    // The names come without the "Web/" they were written under, as createWithDir() adds it:
    // "Web_Api" is shown from Web/Web_Api/index.html.
    for (const char* dir : {"Web My Cards", "Web_\u5c0f\u660e"}) {
        SCOPED_TRACE(dir);
        WebViewScene* scene = WebViewScene::createWithDir(dir, false, "");
        ASSERT_NE(nullptr, scene);
        m_director->runWithScene(scene);
        m_view = scene->getWebView();
        ASSERT_NE(nullptr, page());
        ASSERT_TRUE(waitForValue(*page(), "typeof window.quillmoorToken", "function"));
        EXPECT_EQ(hometest::kToken, evaluate(*page(), "window.quillmoorToken()"));
        // A space is reported as %20 and the two Chinese characters as %E5%B0%8F%E6%98%8E. Without
        // this check the test could pass on an address that was never escaped.
        EXPECT_NE(std::string::npos, m_view->getCurrentURL().find('%'));
    }
}

TEST_F(WebModuleSceneTest, ACardPageFindsItsCardPlaysItsSoundHearsItEndAndGoesBack) {
    const std::string list = std::string(hometest::kBase) + "/api/card/app/list.do";
    const std::string get = std::string(hometest::kBase) + "/api/card/app/get.do";
    const std::string audio = std::string(hometest::kBase) + "/files/audio/7.mp3";
    // The answers are set before the scene runs, because the page asks as it loads. Card 7 is
    // second in the list, so a page that simply took the first card would fail, and its rfId 1007
    // is what the second request has to send.
    m_host->answerRequest(
        list,
        {true,
         R"({"success":true,"code":0,"msg":"","data":[)"
         R"({"cardId":"6","cardType":"astronomy","rfId":1006,"iconPath":"/files/covers/6.png"},)"
         R"({"cardId":"7","cardType":"astronomy","rfId":1007,"iconPath":"/files/covers/7.png"}]})"});
    m_host->answerRequest(
        get, {true, R"({"success":true,"code":0,"msg":"","data":)"
                    R"({"cardId":"7","audios":[{"attUrl":"/files/audio/7.mp3","md5":""}]}})"});
    m_host->serveFile(audio, "sound of card 7");
    // A short default length lets the sound reach its end by itself while the test waits.
    m_audio->setDefaultLength(0.5);

    WebViewScene* scene = WebViewScene::createWithDir("astronomy", false, "7");
    ASSERT_NE(nullptr, scene);
    m_director->runWithScene(scene);
    m_view = scene->getWebView();
    ASSERT_NE(nullptr, page());

    // the page asks the service for the group's cards, then for this card's sounds
    ASSERT_TRUE(waitForValue(*page(), "document.body.dataset.state", "ready"));
    EXPECT_EQ("卡片 7", evaluate(*page(), "document.getElementById('name').textContent"));
    // The service gives a path only; the page has to put the service's address in front of it.
    EXPECT_EQ(std::string(hometest::kBase) + "/files/covers/7.png",
              evaluate(*page(), "document.getElementById('cover').src"));
    std::vector<std::string> asked;
    for (const auto& request : m_host->requests()) {
        asked.push_back(request.url + " " + request.body);
    }
    // ElementsAre wants exactly these two requests in this order, so an extra or repeated one
    // fails too.
    EXPECT_THAT(asked, ::testing::ElementsAre(list + " cardType=astronomy", get + " RFID=1007"));

    ASSERT_TRUE(evaluate(*page(), "document.getElementById('play').click(); 1"));
    // The download comes first, so the start has to be awaited; a negative index means that no
    // such audio has started.
    ASSERT_TRUE(waitFor([&] { return startedAudio("mp3") >= 0; }));
    EXPECT_EQ("playing", evaluate(*page(), "document.body.dataset.state"));
    ASSERT_EQ(1u, m_host->downloads().size());
    EXPECT_EQ(audio, m_host->downloads()[0].url);
    // played to its end, the page hears of it
    ASSERT_TRUE(waitForValue(*page(), "document.body.dataset.state", "ended"));
    if (const char* folder = std::getenv("WUMBLE_WEBKIT_SNAPSHOTS")) {
        // for a person to look at
        bool answered = false;
        // The callback writes to a local variable, so the wait below must see it run before the
        // block is left.
        page()->writeSnapshot(std::string(folder) + "/webkit-card-page.png",
                              [&](bool) { answered = true; });
        EXPECT_TRUE(waitFor([&] { return answered; }));
    }

    ASSERT_TRUE(evaluate(*page(), "document.getElementById('back').click(); 1"));
    // No back scene was set here, unlike in the first test, and the card page returns to the card
    // list.
    ASSERT_TRUE(waitFor([&] {
        return dynamic_cast<WumbleCardListScene*>(m_director->getRunningScene()) != nullptr;
    }));
}

}  // namespace
}  // namespace webkittest
