// What a web module's pages do to the native side: navigations (to the bridge's
// "quillmoor://" scheme or anywhere else), pages finishing, and the web service's answers
// to the calls they make. One action per line:
//   n<url>  the page navigates to <url>
//   q<cmds> the page navigates to "quillmoor://<cmds>"
//   f<url>  a page has finished loading <url>
//   a<text> the web service answers every later call with <text>
// Every line's text also goes through the scene's URL repair.
#include <optional>
#include <string>

#include "FuzzHarness.h"
#include "app/Helpers.h"
#include "bridge/PhoneStateListener.h"
#include "bridge/PlayManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/nodes/Scene.h"
#include "engine/ui/HeadlessWebViewBackend.h"
#include "engine/ui/WebView.h"
#include "host/NativeMethods.h"
#include "host/TestHost.h"
#include "net/Http.h"
#include "store/DataBase.h"
#include "webmodule/WebViewScene.h"

namespace {

constexpr const char* kBase = FuzzHarness::kServiceBase;

void setUpOnce() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    FuzzHarness::setUpApp();
    host::TestHost& testHost = FuzzHarness::beginInput();
    testHost.fireAndWait(host::natives::kNetStateChange, {1});
    PhoneStateListener::report(PhoneStateListener::PhoneIdle);
    FuzzHarness::settle();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUpOnce();
    host::TestHost& testHost = FuzzHarness::beginInput();
    Http::token.set("token-4711");
    DataBase::instance()->exec("DELETE FROM table_file");
    DataBase::instance()->exec("DELETE FROM table_web_service_data_cache");
    testHost.setDefaultAnswer(host::TestHost::HttpAnswer{true, R"({"success":true,"data":[]})"});
    // the audio the seeds name; any other download fails
    testHost.serveFile("http://files.test/audio/a.mp3", "audio a");
    testHost.serveFile("http://files.test/a.mp3", "audio b");

    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(engine::GLView::createWithFrameSize("fuzz", {960, 640}));
    director->getOpenGLView()->setDesignResolutionSize(480, 320,
                                                       engine::ResolutionPolicy::NoBorder);
    WebViewScene* scene = WebViewScene::createWithDir("Web_Month", false, "");
    if (scene == nullptr) {
        std::abort();  // the module must open for the input to mean anything
    }
    // "back" replaces the module, as the menu's does
    scene->setBackScene([] { return engine::Scene::create(); });
    director->runWithScene(scene);
    director->runFrames(1);
    // kept past a "back", which lets the scene and its view go
    engine::WebView* view = scene->getWebView();
    view->retain();
    auto* page = dynamic_cast<engine::HeadlessWebViewBackend*>(view->getBackend());

    for (const std::string& line : split(FuzzHarness::text(data, size), '\n')) {
        (void)WebViewScene::urlRepair(line);
        if (line.empty()) {
            continue;
        }
        const std::string rest = line.substr(1);
        switch (line[0]) {
            case 'n':
                page->navigate(rest);
                break;
            case 'q':
                page->navigate("quillmoor://" + rest);
                break;
            case 'f':
                page->finishLoading(rest);
                break;
            case 'a':
                testHost.setDefaultAnswer(host::TestHost::HttpAnswer{true, rest});
                break;
            default:
                page->navigate(line);
                break;
        }
        FuzzHarness::settle();
    }

    FuzzHarness::settle();
    engine::AudioEngine::stopAll();
    PlayManager::StopAll();
    director->runFrames(2);
    director->end();
    view->release();
    return 0;
}
