/*
 * Checks the web view through a headless backend that records what it is told and lets a test play
 * the part of the page. Calls on the view should show up in the backend, while navigate and
 * finishLoading on the backend should come back through the view's callbacks. The fixture collects
 * those callbacks in two lists, one for intercepted URLs and one for finished pages. The backend
 * factory is shared by all views, so it is reset after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/nodes/Scene.h"
#include "engine/ui/HeadlessWebViewBackend.h"
#include "engine/ui/WebView.h"

namespace {

class WebViewTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_scene = runNewScene();
        m_view = engine::WebView::create();
        // The cast gives null for a backend of another type, which is what the first test looks
        // for.
        m_page = dynamic_cast<engine::HeadlessWebViewBackend*>(m_view->getBackend());
        m_view->setOnJSCallback([this](engine::WebView* sender, const std::string& url) {
            EXPECT_EQ(m_view, sender);
            m_schemeUrls.push_back(url);
        });
        m_view->setOnDidFinishLoading([this](engine::WebView* sender, const std::string& url) {
            EXPECT_EQ(m_view, sender);
            m_finished.push_back(url);
        });
    }

    void TearDown() override {
        EngineTest::TearDown();
        // The factory is static and would otherwise carry over into later tests; null brings back
        // the default.
        engine::WebView::setBackendFactory(nullptr);
    }

    engine::Scene* m_scene = nullptr;
    engine::WebView* m_view = nullptr;
    engine::HeadlessWebViewBackend* m_page = nullptr;
    std::vector<std::string> m_schemeUrls;
    std::vector<std::string> m_finished;
};

TEST_F(WebViewTest, IsHeadlessUnlessABackendIsGiven) {
    ASSERT_NE(nullptr, m_page);
}

TEST_F(WebViewTest, NavigationsToTheInterfaceSchemeReachTheCallbackAndNeverLoad) {
    m_view->setJavascriptInterfaceScheme("quillmoor");
    m_view->loadURL("file:///android_asset/Web/a/index.html");

    struct {
        std::string url;
        // The expected result of navigate: true if the page goes on to load the URL, false if the
        // callback takes it instead.
        bool loads;
    } cases[] = {
        {"quillmoor://playAudio,x", false},
        {"QuillMoor://back", false},
        {"https://elsewhere.example/?next=quillmoor://back", true},
        {"quillmoorx://back", true},
        {"file:///android_asset/Web/a/b.html", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.loads, m_page->navigate(c.url)) << c.url;
    }
    // The scheme matches whatever its case, but the callback gets the URL as it was written. A
    // longer scheme such as quillmoorx, or the scheme inside a query, does not match.
    EXPECT_EQ((std::vector<std::string>{"quillmoor://playAudio,x", "QuillMoor://back"}),
              m_schemeUrls);
    EXPECT_EQ((std::vector<std::string>{"file:///android_asset/Web/a/index.html",
                                        "https://elsewhere.example/?next=quillmoor://back",
                                        "quillmoorx://back", "file:///android_asset/Web/a/b.html"}),
              m_page->loadedUrls());
    // The current URL follows navigations made by the page, not just calls to loadURL.
    EXPECT_EQ("file:///android_asset/Web/a/b.html", m_view->getCurrentURL());
}

TEST_F(WebViewTest, WithoutASchemeEveryNavigationLoads) {
    // The same kind of URL that is intercepted above loads normally while no scheme is set.
    EXPECT_TRUE(m_page->navigate("quillmoor://back"));
    EXPECT_TRUE(m_schemeUrls.empty());
}

TEST_F(WebViewTest, ReportsFinishedPagesAndRecordsScriptsInOrder) {
    m_view->loadURL("file:///android_asset/a.html");
    // Without an argument this reports the page loaded last; with one, it reports the URL given.
    m_page->finishLoading();
    m_page->finishLoading("file:///android_asset/b.html");
    EXPECT_EQ(
        (std::vector<std::string>{"file:///android_asset/a.html", "file:///android_asset/b.html"}),
        m_finished);

    m_view->evaluateJS("first();");
    m_view->evaluateJS("second();");
    EXPECT_EQ((std::vector<std::string>{"first();", "second();"}), m_page->evaluatedScripts());
}

TEST_F(WebViewTest, PassesItsSettingsAndPlaceToTheBackend) {
    // Bouncing starts switched on, so turning it off is a change the backend can show.
    EXPECT_TRUE(m_page->bounces());
    m_view->setBounces(false);
    EXPECT_FALSE(m_page->bounces());

    // Opacity is held between 0 and 1: -1 becomes 0, 3 becomes 1 and 0.4 stays. The first entry
    // spells out std::pair so that the bare braces after it get their type.
    for (auto [given, kept] : {std::pair{0.4f, 0.4f}, {-1.0f, 0.0f}, {3.0f, 1.0f}}) {
        m_view->setOpacity(given);
        EXPECT_FLOAT_EQ(kept, m_view->getOpacity());
        EXPECT_FLOAT_EQ(kept, m_page->opacity());
    }

    m_view->setContentSize({200, 100});
    m_view->setPosition(240, 160);
    EXPECT_FALSE(m_page->visible());
    m_scene->addChild(m_view);
    EXPECT_TRUE(m_page->visible());
    // The position is the view's centre, while the frame starts at a corner: 240 - 200 / 2 = 140
    // and 160 - 100 / 2 = 110.
    EXPECT_EQ(engine::Vec2(140, 110), m_page->frame().origin);
    EXPECT_EQ(engine::Size(200, 100), m_page->frame().size);
    // Removal drops the scene's reference, so this extra one keeps the view and its backend alive
    // for the check that follows.
    m_view->retain();
    m_view->removeFromParent();
    EXPECT_FALSE(m_page->visible());
    m_view->release();
}

TEST_F(WebViewTest, ACallbackMayLetGoOfTheView) {
    m_view->setJavascriptInterfaceScheme("quillmoor");
    m_scene->addChild(m_view);
    m_view->setOnJSCallback([](engine::WebView* sender, const std::string&) {
        sender->removeFromParent();  // the last reference goes here
    });
    // The view goes away in the middle of this call, which must still return its answer.
    // Afterwards the test asks the scene and leaves m_view and m_page alone.
    EXPECT_FALSE(m_page->navigate("quillmoor://back"));
    EXPECT_EQ(0u, m_scene->getChildrenCount());
}

// A backend of the test's own, as a real browser plugs in.
class CountingBackend : public engine::HeadlessWebViewBackend {
public:
    // Counts constructions in an int owned by the test, which must outlive the factory's use of
    // it.
    explicit CountingBackend(int* made) { ++*made; }
};

TEST_F(WebViewTest, NewViewsUseTheBackendFactory) {
    int made = 0;
    engine::WebView::setBackendFactory(
        [&made] { return std::make_unique<CountingBackend>(&made); });
    engine::WebView* view = engine::WebView::create();
    EXPECT_EQ(1, made);
    EXPECT_NE(nullptr, dynamic_cast<CountingBackend*>(view->getBackend()));
    // Drops the factory while the counter it refers to still exists. The next view must then leave
    // the count at 1.
    engine::WebView::setBackendFactory(nullptr);
    engine::WebView::create();
    EXPECT_EQ(1, made);
}

}  // namespace
