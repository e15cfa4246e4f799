// Main thread only.
// The app's own scenes drawn at 1920 x 1080, each frame a director's frame (updates, actions,
// drawing through the cairo renderer, which redraws only what changed):
// scene_frame_login_ms, scene_frame_card_game_home_ms, scene_frame_home_menu_ms,
// scene_frame_card_list_500_ms (500 covers, standing), scene_frame_card_list_500_scrolling_ms
// (the list moved every frame), scene_frame_pairing_ms (three readers found, their buttons
// pressed and let go in turn, each press growing and shrinking the button): the means of
// their frames. memcpy_frame_1080p_ms: copying one 1920 x 1080 frame, measured in the same
// run; slowest_scene_frame_vs_memcpy: the slowest scene's figure over that copy. Each scene
// drawn whole is printed beside it (..._whole_ms, a median), and with WUMBLE_BENCH_DIR set its
// last frame is written there as scene_<name>.png.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchApp.h"
#include "BenchStore.h"
#include "FrameCopy.h"
#include "Percentile.h"
#include "account/LoginScene.h"
#include "app/Helpers.h"
#include "app/TexturePacker.h"
#include "assetgen/AssetPaths.h"
#include "bridge/NetWorkStateListener.h"
#include "cardgame/WumbleBlueScene.h"
#include "cardgame/WumbleCardListScene.h"
#include "cardgame/WumbleCardListScrollView.h"
#include "cardgame/WumbleMainScene.h"
#include "cardgame/WumbleUpdateScene.h"
#include "desktop/DesktopHostTransport.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/Log.h"
#include "engine/render/CairoRenderer.h"
#include "engine/textures/TextureCache.h"
#include "engine/ui/Button.h"
#include "home/MainScene.h"
#include "host/DesktopHost.h"
#include "launch/AppDelegate.h"
#include "net/Http.h"
#include "service/LocalService.h"
#include "store/DataBase.h"
#include "store/DataTableCard.h"
#include "store/DataTableCardAudio.h"
#include "store/DataTableCardBatch.h"
#include "store/DataTableFile.h"
#include "store/DataTableKeyValue.h"
#include "store/DataTableUser.h"
#include "store/DataTableWebServiceDataCache.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 240;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs frames until `done` answers true or a minute passes.
bool runUntil(const std::function<bool()>& done) {
    auto* director = engine::Director::getInstance();
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        engine::TextureCache::getInstance()->waitForAsyncDecodes();
        director->mainLoop();
        std::this_thread::yield();
    }
    return true;
}

struct SceneFigure {
    std::string name;
    double ms = 0;
    double wholeMs = 0;
};

// The running scene's frames: the director's whole frame, then the same scene drawn whole by
// a renderer of its own. `eachFrame` moves what the scene's user would move.
SceneFigure measure(const std::string& name, const std::function<void(int)>& eachFrame) {
    auto* director = engine::Director::getInstance();
    director->setRenderer(std::make_unique<engine::CairoRenderer>());
    for (int i = 0; i < 30; ++i) {  // what the scene loads as it opens
        engine::TextureCache::getInstance()->waitForAsyncDecodes();
        director->mainLoop();
    }
    std::vector<double> frames;
    for (int i = 0; i < kFrames; ++i) {
        if (eachFrame) {
            eachFrame(i);
        }
        const auto start = Clock::now();
        director->mainLoop();
        frames.push_back(msSince(start));
    }
    if (const char* out = std::getenv("WUMBLE_BENCH_DIR")) {
        director->snapshot(std::string(out) + "/scene_" + name + ".png");
    }
    director->setRenderer(nullptr);
    engine::CairoRenderer whole;
    whole.setRedrawEverything(true);
    std::vector<double> wholes;
    for (int i = 0; i < kFrames / 4; ++i) {
        const auto start = Clock::now();
        whole.drawFrame(*director->getRunningScene(), *director->getOpenGLView());
        wholes.push_back(msSince(start));
    }
    // the mean: an animation's frames count however few of them there are
    double sum = 0;
    for (double frame : frames) {
        sum += frame;
    }
    SceneFigure figure{name, sum / static_cast<double>(frames.size()), bench::median(wholes)};
    std::printf("scene_frame_%s_ms: %.3f\n", name.c_str(), figure.ms);
    std::printf("scene_frame_%s_whole_ms: %.3f\n", name.c_str(), figure.wholeMs);
    std::fflush(stdout);
    return figure;
}

// 500 cards of the animal group whose covers are on the device, as the loading step leaves
// them.
void fiveHundredCovers() {
    WumbleUpdateScene::s_cardList["animal"] = bench::coveredCards(500);
}

template <typename T>
bool running() {
    return dynamic_cast<T*>(engine::Director::getInstance()->getRunningScene()) != nullptr;
}

}  // namespace

int main() {
    const std::string dir = bench::makeBenchDir("scene-bench");
    if (dir.empty()) {
        std::fprintf(stderr, "no bench folder\n");
        return 1;
    }
    engine::LogBuffer::setEcho(std::getenv("WUMBLE_BENCH_LOG") != nullptr);
    auto* director = engine::Director::getInstance();
    director->setOpenGLView(engine::GLView::createWithFrameSize("bench", {1920, 1080}));
    bench::openStoreAt(dir + "store/");

    service::LocalService::Options options;
    options.filesDir = assetgen::kServiceFilesDir;
    options.catalogueNeedsSignIn = false;
    service::LocalService service(std::move(options));
    if (!service.start()) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    auto host = desktop::makeDesktopHost();
    host::installHost(host);
    Http::setServiceBaseUrl(service.baseUrl());
    AppDelegate app;
    app.applicationDidFinishLaunching();  // nobody signed in: the login scene
    host->setConnectivity(1);             // reported once the app listens
    for (int i = 0; i < 1000 && getNetWorkState() != NetWorkStateListener::NetConnected &&
                    getNetWorkState() != NetWorkStateListener::NetConnectedOther;
         ++i) {
        host->waitIdle();
        director->mainLoop();
    }
    std::vector<SceneFigure> figures;
    if (!running<LoginScene>()) {
        std::fprintf(stderr, "the login scene did not open\n");
        return 1;
    }
    figures.push_back(measure("login", nullptr));

    DataUserInfo user("u-1", "小明", "13800138000", 1, "", "", "token-4711", DataUserInfo::Phone,
                      true);
    DataTableUser::instance()->insert(user);
    Http::token.set("token-4711");
    director->replaceScene(WumbleUpdateScene::create());
    if (!runUntil([] { return running<WumbleMainScene>(); })) {
        std::fprintf(stderr, "the card game home did not open\n");
        return 1;
    }
    figures.push_back(measure("card_game_home", nullptr));

    director->replaceScene(MainScene::create());
    if (!runUntil([] { return running<MainScene>(); })) {
        std::fprintf(stderr, "the home menu did not open\n");
        return 1;
    }
    figures.push_back(measure("home_menu", nullptr));

    fiveHundredCovers();
    director->replaceScene(WumbleCardListScene::createScene("animal"));
    if (!runUntil([] { return running<WumbleCardListScene>(); })) {
        std::fprintf(stderr, "the card list did not open\n");
        return 1;
    }
    figures.push_back(measure("card_list_500", nullptr));
    figures.push_back(measure("card_list_500_scrolling", [](int frame) {
        auto* list =
            dynamic_cast<WumbleCardListScene*>(engine::Director::getInstance()->getRunningScene());
        // down and back, a little each frame
        const int step = frame % 200;
        list->grid()->jumpToPercentVertical(static_cast<float>(step < 100 ? step : 200 - step));
    }));

    // three readers in reach: the scan finds them and each gets its button on the ring
    host->addReader("00:11:22:33:44:01", "Wumble Reader 1");
    host->addReader("00:11:22:33:44:02", "Wumble Reader 2");
    host->addReader("00:11:22:33:44:03", "Wumble Reader 3");
    director->replaceScene(WumbleBlueScene::create());
    if (!runUntil([] {
            auto* pairing =
                dynamic_cast<WumbleBlueScene*>(engine::Director::getInstance()->getRunningScene());
            return pairing != nullptr && pairing->deviceIds().size() >= 3;
        })) {
        std::fprintf(stderr, "the pairing scene did not show its readers\n");
        return 1;
    }
    // a finger pressed on a reader's button (it grows) and lifted off it (it shrinks back,
    // nothing connects), over and over
    figures.push_back(measure("pairing", [](int frame) {
        engine::Director* engineDirector = engine::Director::getInstance();
        auto* pairing = dynamic_cast<WumbleBlueScene*>(engineDirector->getRunningScene());
        engine::Button* button = pairing->deviceButton(static_cast<size_t>(frame / 40 % 3));
        if (button == nullptr) {
            return;
        }
        if (frame % 40 == 0) {
            const engine::Size size = button->getContentSize();
            engineDirector->getTouchDispatcher()->touchBegan(
                1, button->convertToWorldSpace({size.width / 2, size.height / 2}));
        } else if (frame % 40 == 20) {
            engineDirector->getTouchDispatcher()->touchEnded(1, {-1000, -1000});
        }
    }));

    const double copy = bench::memcpyFrameMs(kFrames);
    std::printf("memcpy_frame_1080p_ms: %.3f\n", copy);
    const auto slowest =
        std::max_element(figures.begin(), figures.end(),
                         [](const SceneFigure& a, const SceneFigure& b) { return a.ms < b.ms; });
    std::fprintf(stderr, "the slowest scene: %s\n", slowest->name.c_str());
    std::printf("slowest_scene_frame_vs_memcpy: %.2f\n", copy > 0 ? slowest->ms / copy : -1);
    director->end();
    return 0;
}
