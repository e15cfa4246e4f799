/*
 * Drives a real WebKit page through asset addresses and checks what its client is told, what the
 * page's scripts see and which files are served. Each test gets a new page and a new recording
 * client; open() loads an address and waits for one more finish, and evaluate() reads values back
 * from the page. Answers arrive while waitFor runs the loop, so a test notes a count or clears a
 * flag first, then acts, then waits for the change. Pages written by the tests go to one asset
 * folder shared by the whole program.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "WebKitFixture.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/textures/ImageSize.h"
#include "kits/KeyStore.h"
#include "support/TestEnvironment.h"

namespace webkittest {
namespace {

constexpr const char* kAnimalIndex = "file:///android_asset/Web/Web_Animal/index.html";

class WebKitBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failure here leaves SetUp before a page is made, which is why TearDown looks at m_page
        // first.
        ASSERT_TRUE(desktop::WebKitWebViewBackend::startGtk()) << "no display";
        // The log belongs to the whole program. A line left by an earlier test would end the wait
        // for the missing page's message at once.
        engine::LogBuffer::clear();
        m_page = desktop::WebKitWebViewBackend::create();
        ASSERT_NE(nullptr, m_page);
        m_page->setClient(&m_client);
        m_page->setInterfaceScheme("quillmoor");
        // The snapshot test expects a picture of exactly this size.
        m_page->setFrame({0, 0, 640, 480});
        m_page->setVisible(true);
    }

    void TearDown() override {
        if (m_page) {
            m_page->setClient(nullptr);
        }
        m_page.reset();
    }

    bool open(const std::string& url) {
        // Counting finishes, not comparing addresses, also works when the same page is opened
        // twice. Any finish will do, so a test that cares which page it was looks at
        // finished.back().
        const size_t before = m_client.finished.size();
        m_page->loadURL(url);
        return waitFor([&] { return m_client.finished.size() > before; });
    }

    // An asset folder of the test's own, searched first.
    static const std::string& testAssetRoot() {
        // Made and added to the search paths once, by the first test that asks. Pages written here
        // stay for the tests that follow.
        static const std::string root = [] {
            std::string dir = testsupport::makeTempDir("webkit-assets");
            engine::FileUtils::getInstance()->addSearchPath(dir, true);
            return dir;
        }();
        return root;
    }

    // A page of the test's own in the asset folders, as Web/Test/<name>.
    static void writeTestPage(const std::string& name, const std::string& html) {
        const std::string& root = testAssetRoot();
        std::filesystem::create_directories(root + "Web/Test");
        // The unnamed stream is closed at the end of the statement, so the page is complete before
        // it is opened. A page of the same name is replaced.
        std::ofstream(root + "Web/Test/" + name) << html;
    }

    // Declared before the page and so destroyed after it: the page is given a plain pointer to
    // this client.
    RecordingClient m_client;
    std::unique_ptr<desktop::WebKitWebViewBackend> m_page;
};

TEST_F(WebKitBackendTest, AModulePageLoadsUnderItsOwnAddressWithItsScriptsAndStyles) {
    ASSERT_TRUE(open(kAnimalIndex));
    EXPECT_EQ(kAnimalIndex, m_client.finished.back());
    // A script that throws gives nullopt, which equals no text, so the comparison fails as it
    // should.
    EXPECT_EQ(kAnimalIndex, evaluate(*m_page, "location.href"));
    EXPECT_EQ(kAnimalIndex, m_page->currentURL());
    // the shared script and style sheet came from the same address
    EXPECT_EQ("object", evaluate(*m_page, "typeof Quillmoor"));
    EXPECT_EQ("hidden", evaluate(*m_page, "getComputedStyle(document.body).overflowX"));
    EXPECT_EQ("true", evaluate(*m_page, "document.getElementById('back') !== null"));
    EXPECT_EQ("loading", evaluate(*m_page, "document.body.dataset.state"));
}

TEST_F(WebKitBackendTest, APageOpenedOnARouteSeesItsWholeAddress) {
    const std::string url = "file:///android_asset/Web/Web_Earth/index.html#/details?resourceId=12";
    ASSERT_TRUE(open(url));
    EXPECT_EQ(url, m_client.finished.back());
    EXPECT_EQ(url, evaluate(*m_page, "location.href"));
    // Here the parameter stands behind the #, inside the route; in details.html below it is in the
    // ordinary query. Quillmoor.param has to find it in both places.
    EXPECT_EQ("12", evaluate(*m_page, "Quillmoor.param('resourceId')"));
    EXPECT_EQ("true", evaluate(*m_page, "document.getElementById('play') !== null"));

    const std::string card = "file:///android_asset/Web/Web_Animal/details.html?resourceId=3";
    ASSERT_TRUE(open(card));
    EXPECT_EQ(card, evaluate(*m_page, "location.href"));
    EXPECT_EQ("3", evaluate(*m_page, "Quillmoor.param('resourceId')"));
}

TEST_F(WebKitBackendTest, AnInterfaceSchemeNavigationIsCaughtBeforeItHappens) {
    ASSERT_TRUE(open(kAnimalIndex));
    const size_t finishes = m_client.finished.size();
    struct {
        // What the page asks for and what the client is shown. Neither holds the key, which the
        // loop puts in and the backend takes out again before it asks the client.
        std::string written;
        std::string reported;
    } cases[] = {
        {"quillmoor://back", "quillmoor://back"},
        {"quillmoor://stopAllAudio", "quillmoor://stopAllAudio"},
        // WebKit reads "playAudio,http" as the host and drops the empty port after it
        {"quillmoor://playAudio,http://files.test/a.mp3,ended",
         "quillmoor://playAudio,http//files.test/a.mp3,ended"},
        {"quillmoor://stopAudio,http://files.test/a.mp3;playAudio,http://files.test/b.mp3,done",
         "quillmoor://stopAudio,http//files.test/a.mp3;playAudio,http://files.test/b.mp3,done"},
        {"quillmoor://Post,https://service.test:8443/api/card/app/list.do,ok,fail,cardType:earth",
         "quillmoor://Post,https//service.test:8443/api/card/app/list.do,ok,fail,cardType:earth"},
        // no "://" after the command: nothing to drop
        {"quillmoor://loadAudio,files.test/a.mp3", "quillmoor://loadAudio,files.test/a.mp3"},
        // a text that is no plain ASCII arrives percent-encoded, the case of letters kept
        {"quillmoor://Post,http://s.test/x,Ok,Fail,name:\u5c0f\u660e a",
         "quillmoor://Post,http//s.test/x,Ok,Fail,name:%E5%B0%8F%E6%98%8E%20a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const size_t before = m_client.asked.size();
        // as the bridge's helper writes it: the document's key first
        ASSERT_TRUE(evaluate(*m_page, "location.href = 'quillmoor://' + wumbleBridgeKey + ';" +
                                          c.written.substr(12) + "'; 1"));
        // The script's answer may come before the client is asked about the navigation, so that is
        // waited for on its own.
        ASSERT_TRUE(waitFor([&] { return m_client.asked.size() > before; }));
        EXPECT_EQ(c.reported, m_client.asked.back());
        // the page stays where it is
        EXPECT_EQ(kAnimalIndex, evaluate(*m_page, "location.href"));
    }
    // the bridge's own helper sends what is asked together in one navigation
    const size_t before = m_client.asked.size();
    // Two calls come out as three commands in one address, joined by semicolons: stopAllAudio goes
    // along with back.
    ASSERT_TRUE(
        evaluate(*m_page, "Quillmoor.stop('http://files.test/c.mp3'); Quillmoor.back(); 1"));
    ASSERT_TRUE(waitFor([&] { return m_client.asked.size() > before; }));
    EXPECT_EQ("quillmoor://stopAudio,http//files.test/c.mp3;stopAllAudio;back",
              m_client.asked[before]);
    // caught navigations finish nothing
    EXPECT_EQ("1", evaluate(*m_page, "1"));
    // The script just before made one more round trip to the page, which gives a load started by
    // mistake some time to show.
    EXPECT_EQ(finishes, m_client.finished.size());
}

TEST_F(WebKitBackendTest, OnlyThePageItselfCallsThroughTheInterfaceScheme) {
    // frames of another origin inside the page try every way to the scheme, then say so
    const std::string attempts =
        "<script>"
        "var call = 'quillmoor://Post,http://s.test/api/framed,ok,fail,a:1';"
        "var key = ''; try { key = parent.wumbleBridgeKey; } catch (e) { key = 'unreadable'; }"
        "var tries = ["
        "  function () { window.open(call); },"
        "  function () { top.location.href = call; },"
        "  function () { top.location.href = 'quillmoor://' + key + ';back'; },"
        "  function () { var a = document.createElement('a'); a.href = call;"
        "                 document.body.appendChild(a); a.click(); },"
        "  function () { location.href = call; }];"
        "tries.forEach(function (attempt, n) {"
        "  setTimeout(function () { try { attempt(); } catch (e) {} }, 60 * n);"
        "});"
        "setTimeout(function () { parent.postMessage('tried:' + key, '*'); }, 500);"
        "</script>";
    // The script is put into attributes written in single quotes. Each quote of its own becomes a
    // character reference, which the HTML parser turns back; left as it is, the first would end
    // the attribute.
    std::string escaped;
    for (char c : attempts) {
        escaped += c == '\'' ? std::string("&#39;") : std::string(1, c);
    }
    // Both frames are of another origin than the page: one is a data: address, the other is
    // sandboxed without allow-same-origin. The sandbox does let the second one navigate the top
    // page, so that try is not stopped by the sandbox itself.
    writeTestPage("framed.html",
                  "<!DOCTYPE html><body><script src='../common/quillmoor.js'></script>"
                  "<script>window.tried = [];"
                  "addEventListener('message', function (e) { tried.push(e.data); });</script>"
                  "<iframe src='data:text/html,<body>" +
                      escaped +
                      "'></iframe>"
                      "<iframe srcdoc='" +
                      escaped +
                      "' sandbox='allow-scripts allow-top-navigation'>"
                      "</iframe></body>");
    const std::string page = "file:///android_asset/Web/Test/framed.html";
    ASSERT_TRUE(open(page));
    // The five tries are set for 0, 60, 120, 180 and 240 ms and the message for 500 ms, so two
    // messages mean that both frames have had their turn.
    ASSERT_TRUE(waitForValue(*m_page, "tried.length", "2"));
    // "unreadable" in both messages shows that reading the parent's key threw.
    EXPECT_EQ("tried:unreadable,tried:unreadable", evaluate(*m_page, "tried.join()"));
    // the page's own call, after all of theirs
    ASSERT_TRUE(evaluate(*m_page, "Quillmoor.stop('http://files.test/own.mp3'); 1"));
    // Waits for the page's own call to be the newest. A call that a frame got through earlier
    // would stand before it in the list.
    ASSERT_TRUE(waitFor([&] {
        return !m_client.asked.empty() && m_client.asked.back().rfind("quillmoor:", 0) == 0;
    }));
    // The client is asked about ordinary pages too, so the addresses of the scheme are picked out
    // before comparing.
    std::vector<std::string> calls;
    for (const std::string& url : m_client.asked) {
        if (url.rfind("quillmoor:", 0) == 0) {
            calls.push_back(url);
        }
    }
    EXPECT_EQ(std::vector<std::string>{"quillmoor://stopAudio,http//files.test/own.mp3"}, calls);
    EXPECT_EQ(page, evaluate(*m_page, "location.href"));
    // the page's key is its own: an earlier document's, or none, is refused
    const std::string earlier = *evaluate(*m_page, "wumbleBridgeKey");
    ASSERT_EQ(32u, earlier.size());
    // The same address loaded again is a new document, which has to bring a new key.
    ASSERT_TRUE(open(page));
    EXPECT_NE(earlier, evaluate(*m_page, "wumbleBridgeKey"));
    // nor can the page's scripts replace it
    EXPECT_EQ("true", evaluate(*m_page,
                               "var k = wumbleBridgeKey; wumbleBridgeKey = 'x';"
                               " delete window.wumbleBridgeKey; wumbleBridgeKey === k"));
    const size_t before = m_client.asked.size();
    // Three calls, 60 ms apart: with the earlier document's key, with no key, and through the
    // page's own helper. Only the last may arrive.
    ASSERT_TRUE(
        evaluate(*m_page, "location.href = 'quillmoor://" + earlier +
                              ";back';"
                              "setTimeout(function () { location.href = 'quillmoor://back'; }, 60);"
                              "setTimeout(function () { Quillmoor.stopAll(); }, 120); 1"));
    ASSERT_TRUE(waitFor([&] { return m_client.asked.size() > before; }));
    // Everything asked since then is compared, so one of the first two calls getting through would
    // show here ahead of stopAllAudio.
    EXPECT_EQ(std::vector<std::string>{"quillmoor://stopAllAudio"},
              std::vector<std::string>(m_client.asked.begin() + before, m_client.asked.end()));
}

TEST_F(WebKitBackendTest, APageGoesToAnotherAssetPageAndBack) {
    ASSERT_TRUE(open(kAnimalIndex));
    const size_t finishes = m_client.finished.size();
    // A relative address, resolved by the page against its own folder, Web_Animal.
    ASSERT_TRUE(evaluate(*m_page, "location.href = 'details.html?resourceId=3&from=index'; 1"));
    ASSERT_TRUE(waitFor([&] { return m_client.finished.size() > finishes; }));
    const std::string detail =
        "file:///android_asset/Web/Web_Animal/details.html?resourceId=3&from=index";
    EXPECT_EQ(detail, m_client.finished.back());
    EXPECT_EQ(detail, evaluate(*m_page, "location.href"));
    // Going to another asset page is put to the client as well. The whole list is searched, as the
    // place of the entry does not matter.
    EXPECT_NE(m_client.asked.end(),
              std::find(m_client.asked.begin(), m_client.asked.end(), detail));

    ASSERT_TRUE(evaluate(*m_page, "location.href = 'index.html'; 1"));
    // The details page has already added one finish, so waiting for more than `finishes` alone
    // would end at once.
    EXPECT_TRUE(waitFor([&] { return m_client.finished.size() > finishes + 1; }));
    EXPECT_EQ("object", evaluate(*m_page, "typeof Quillmoor"));
    EXPECT_EQ(kAnimalIndex, m_client.finished.back());
}

TEST_F(WebKitBackendTest, ARouteChangeStaysOnThePage) {
    const std::string url = "file:///android_asset/Web/Web_Earth/index.html";
    ASSERT_TRUE(open(url));
    ASSERT_TRUE(
        evaluate(*m_page, "window.marker = 'kept'; location.hash = '#/details?resourceId=5'; 1"));
    EXPECT_TRUE(waitForValue(*m_page, "location.hash", "#/details?resourceId=5"));
    // The marker lives in the document's window and would be gone after a reload, which the hash
    // alone could not tell from a route change.
    EXPECT_EQ("kept", evaluate(*m_page, "window.marker"));
    EXPECT_EQ("5", evaluate(*m_page, "Quillmoor.param('resourceId')"));
}

TEST_F(WebKitBackendTest, AFrameInsideAnAssetPageLoadsInsideIt) {
    writeTestPage("inner.html", "<!DOCTYPE html><p>inner</p>");
    writeTestPage("outer.html",
                  "<!DOCTYPE html><script>window.frames_loaded = 0;</script>"
                  "<iframe src='inner.html' onload='++frames_loaded'></iframe>");
    const std::string outer = "file:///android_asset/Web/Test/outer.html";
    ASSERT_TRUE(open(outer));
    EXPECT_TRUE(waitForValue(*m_page, "frames_loaded", "1"));
    EXPECT_EQ(outer, evaluate(*m_page, "location.href"));
    // The whole list is compared, so a finish reported for inner.html would fail here.
    EXPECT_EQ(std::vector<std::string>{outer}, m_client.finished);
}

TEST_F(WebKitBackendTest, AssetAddressesStayInsideTheAssetFolders) {
    writeTestPage("plain.html", "<p>plain</p>");
    // The query and the fragment take no part in finding the file. This lookup has to succeed, or
    // the refusals below would prove nothing.
    const std::string found = desktop::WebKitWebViewBackend::assetFile(
        "file:///android_asset/Web/Test/plain.html?x=1#top");
    EXPECT_FALSE(found.empty());
    // The first three lead to plain.html, which exists, through a "..", its percent-encoded form
    // and a doubled slash. They are refused for their spelling, not because the file is missing.
    for (const char* url : {
             "file:///android_asset/Web/Test/../Test/plain.html",
             "file:///android_asset/Web/Test/%2e%2e/Test/plain.html",
             "file:///android_asset/Web//Test/plain.html",
             "file:///android_asset//etc/passwd",
             "file:///android_asset/Web/Test\\plain.html",
             "file:///android_asset/Web/Test/missing.html",
             "file:///etc/passwd",
             "http://example.test/Web/Test/plain.html",
         }) {
        EXPECT_EQ("", desktop::WebKitWebViewBackend::assetFile(url)) << url;
    }
}

TEST_F(WebKitBackendTest, AnAssetIsJudgedByThePathItReallyHas) {
    namespace fs = std::filesystem;
    writeTestPage("plain.html", "<p>plain</p>");
    const std::string root = testAssetRoot();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // the app also finds its downloads through the writable folder, which holds the store
    // (a folder of this test's own: the program's store stays as it is)
    const std::string programWritable = files->getWritablePath();
    files->setWritablePath(testsupport::makeTempDir("writable-served"));
    // The same text is added as a search path and has to match it exactly when that path is taken
    // out at the end.
    const std::string writable = files->getWritablePath();
    files->addSearchPath(writable);
    // The files are really written, so that an empty answer below means a refusal and not a
    // missing file. What they hold does not matter.
    std::ofstream(writable + "quillmoor_db_v1.1") << "SQLite format 3";
    std::ofstream(writable + "quillmoor_db_v1.1-wal") << "wal";
    fs::create_directories(writable + "Web");
    std::ofstream(writable + "Web/cover.png") << "png";
    const std::string keyStore = kits::KeyStore::getInstance()->getDirectory();
    fs::create_directories(keyStore);
    std::ofstream(keyStore + "/token.key") << "key";
    const std::string outside = testsupport::makeTempDir("outside");
    std::ofstream(outside + "secret.txt") << "secret";

    // With an error code the calls do not throw: a link still there from a repeated run in the
    // same program is left as it is.
    std::error_code error;
    const std::string links = root + "Web/Test/";
    fs::create_symlink(outside + "secret.txt", links + "secret.html", error);
    fs::create_directory_symlink(outside, links + "elsewhere", error);
    fs::create_symlink(writable + "quillmoor_db_v1.1", links + "db.html", error);
    fs::create_symlink(keyStore + "/token.key", links + "key.html", error);
    fs::create_symlink(links + "plain.html", links + "alias.html", error);

    // The answer is the file behind the link in canonical form, so the expected path is made
    // canonical too; the temporary folder may itself be reached through a link.
    EXPECT_EQ(
        fs::canonical(links + "plain.html").string(),
        desktop::WebKitWebViewBackend::assetFile("file:///android_asset/Web/Test/alias.html"));
    // The first four go through links that leave the asset folder. The last three need none: the
    // writable folder is a search path now, so its files can be found by name, and even a plain
    // picture there is refused.
    for (const char* url : {
             "file:///android_asset/Web/Test/secret.html",
             "file:///android_asset/Web/Test/elsewhere/secret.txt",
             "file:///android_asset/Web/Test/db.html",
             "file:///android_asset/Web/Test/key.html",
             "file:///android_asset/quillmoor_db_v1.1",
             "file:///android_asset/quillmoor_db_v1.1-wal",
             "file:///android_asset/Web/cover.png",
         }) {
        EXPECT_EQ("", desktop::WebKitWebViewBackend::assetFile(url)) << url;
    }

    // what a page loads from its own address goes the same way
    writeTestPage("reader.html",
                  "<!DOCTYPE html><script>window.got = {};"
                  "['secret.html', 'elsewhere/secret.txt', 'db.html', '../../quillmoor_db_v1.1',"
                  " 'alias.html'].forEach(function (name) {"
                  "  var s = document.createElement('script'); s.src = name;"
                  "  s.onload = function () { got[name] = 'served'; };"
                  "  s.onerror = function () { got[name] = 'refused'; };"
                  "  document.head.appendChild(s);"
                  "});</script>");
    ASSERT_TRUE(open("file:///android_asset/Web/Test/reader.html"));
    // Each script ends in either onload or onerror and adds one key, so five keys mean that every
    // outcome is known.
    ASSERT_TRUE(waitForValue(*m_page, "Object.keys(got).length", "5"));
    // The page resolves "../../" itself, so the database is asked for directly under
    // android_asset. Only alias.html, whose target lies inside the asset folder, is served.
    EXPECT_EQ("refused,refused,refused,refused,served",
              evaluate(*m_page,
                       "[got['secret.html'], got['elsewhere/secret.txt'], got['db.html'],"
                       " got['../../quillmoor_db_v1.1'], got['alias.html']].join()"));
    // Takes out only the path added above. The tests' asset folder must stay, since testAssetRoot
    // adds it just once.
    files->setSearchPaths([&] {
        std::vector<std::string> kept;
        for (const std::string& path : files->getSearchPaths()) {
            if (path != writable) {
                kept.push_back(path);
            }
        }
        return kept;
    }());
    files->setWritablePath(programWritable);
}

TEST_F(WebKitBackendTest, AMissingAssetPageFailsWithoutFinishing) {
    ASSERT_TRUE(open(kAnimalIndex));
    const size_t finishes = m_client.finished.size();
    // Not through open(), which would wait the full 30 seconds for a finish that does not come.
    // The logged line tells that the load is over.
    m_page->loadURL("file:///android_asset/Web/Web_Nowhere/index.html");
    ASSERT_TRUE(waitFor([] { return engine::LogBuffer::contains("no asset page for"); }));
    EXPECT_EQ(finishes, m_client.finished.size());
}

TEST_F(WebKitBackendTest, AScriptThatThrowsAnswersItsError) {
    writeTestPage("empty.html", "<!DOCTYPE html><title>empty</title>");
    ASSERT_TRUE(open("file:///android_asset/Web/Test/empty.html"));
    bool answered = false;
    // Starts as true, so that false can only have come from the callback.
    bool succeeded = true;
    std::string message;
    // Called directly because evaluate() drops the text of an error, and that text is checked
    // here.
    m_page->evaluateJS("throw new Error('broken on purpose')",
                       [&](bool ok, const std::string& text) {
                           answered = true;
                           succeeded = ok;
                           message = text;
                       });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    EXPECT_FALSE(succeeded);
    EXPECT_NE(std::string::npos, message.find("broken on purpose")) << message;
    // A script that threw leaves the page able to run the next one.
    EXPECT_EQ("6", evaluate(*m_page, "2 * 3"));
}

TEST_F(WebKitBackendTest, TheSnapshotIsThePageAsShown) {
    writeTestPage("red.html",
                  "<!DOCTYPE html><style>html,body{margin:0;height:100%;background:#ff0000}"
                  "</style>");
    ASSERT_TRUE(open("file:///android_asset/Web/Test/red.html"));
    // With the variable set, the pictures go to that folder and are kept; otherwise they go to a
    // temporary folder that is removed when the program ends.
    const char* folder = std::getenv("WUMBLE_WEBKIT_SNAPSHOTS");
    const std::string path =
        (folder != nullptr ? std::string(folder) + "/" : testsupport::makeTempDir("snap")) +
        "webkit-red.png";
    // In a kept folder, a picture from an earlier run could otherwise pass the size check in place
    // of a new one.
    std::filesystem::remove(path);
    bool answered = false;
    bool written = false;
    // the first frame may not have been painted yet: ask until one is
    m_page->writeSnapshot(path, [&](bool ok) {
        answered = true;
        written = ok;
    });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    ASSERT_TRUE(written);
    std::optional<engine::Size> size = engine::readImageSize(path);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(engine::Size(640, 480), *size);

    // a module page, for a person to look at
    ASSERT_TRUE(open("file:///android_asset/Web/Web_Calendar/index.html"));
    // Fonts can still be loading when the page reports its finish, and the picture should show the
    // text in its own.
    ASSERT_TRUE(waitForValue(*m_page, "document.fonts.status", "loaded"));
    // The + 1 keeps the slash: "/x/webkit-red.png" becomes "/x/webkit-calendar.png".
    const std::string module = path.substr(0, path.rfind('/') + 1) + "webkit-calendar.png";
    // Still true from the first picture; without this the wait below would end before the second
    // one is written.
    answered = false;
    m_page->writeSnapshot(module, [&](bool ok) {
        answered = true;
        written = ok;
    });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    EXPECT_TRUE(written);
}

}  // namespace
}  // namespace webkittest
