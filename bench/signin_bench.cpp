// Main thread only.
// signin_to_home_ms: from the sign-in tap's request (the phone sign-in of the demo account) to
// the first frame drawn of the card game home, through the update scene's whole pass over the
// sample catalogue, against the local service over loopback, with the engine run in real time
// as the phone's glue runs it (a frame every 1/60 s, handed-over work between frames). Each run
// starts on a fresh device: an empty store, neither sheet of the card game decoded, the login
// scene shown for a second before the tap (as long as a person takes at the least to type).
// The median of a few runs.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchApp.h"
#include "BenchStore.h"
#include "Percentile.h"
#include "account/LoginCompletion.h"
#include "account/LoginScene.h"
#include "assetgen/AssetPaths.h"
#include "bridge/HostCallbacks.h"
#include "bridge/NetWorkStateListener.h"
#include "cardgame/WumbleMainScene.h"
#include "cardgame/WumbleUpdateScene.h"
#include "desktop/DesktopHostTransport.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/textures/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"
#include "engine/ui/EditBox.h"
#include "host/DesktopHost.h"
#include "net/Http.h"
#include "net/WorkerThreads.h"
#include "service/LocalService.h"
#include "service/SampleData.h"
#include "store/DataBase.h"
#include "store/DataCardBatchInfo.h"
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

constexpr int kRuns = 7;
constexpr const char* kPassword = "bench-password";

std::string g_benchDir;

void openFreshStore() {
    static bench::FreshStores stores(g_benchDir);
    stores.open();
}

// As in a process that has not drawn the card game yet.
void forgetTheGamesSheets() {
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(
        WumbleUpdateScene::kGameSheet);
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(WumbleUpdateScene::kSheet);
    auto* textures = engine::TextureCache::getInstance();
    textures->removeTextureForKey(WumbleUpdateScene::kGameSheetTexture);
    textures->removeTextureForKey(WumbleUpdateScene::kSheetTexture);
}

size_t storedCards() {
    size_t count = 0;
    for (const auto& group : DataCardBatchInfo::s_batchIdList) {
        count += DataTableCard::instance()->list(group).size();
    }
    return count;
}

bool homeRuns() {
    return dynamic_cast<WumbleMainScene*>(engine::Director::getInstance()->getRunningScene()) !=
           nullptr;
}

// One sign-in on a fresh device: its milliseconds, or -1.
double signInToHome(const std::string& mobile) {
    auto* director = engine::Director::getInstance();
    openFreshStore();
    Http::token.set("");
    WumbleUpdateScene::s_updateed = false;
    WumbleUpdateScene::s_cardList.clear();
    forgetTheGamesSheets();

    LoginScene* login = LoginScene::create();
    if (login == nullptr) {
        return -1;
    }
    director->runWithScene(login);
    director->runUntil(Clock::now() + std::chrono::seconds(1));
    if (director->getRunningScene() != login) {
        return -1;
    }
    login->loginPhone(nullptr);
    login->loginPhoneField()->setText(mobile);
    login->loginPasswordField()->setText(kPassword);

    const auto start = Clock::now();
    login->login(nullptr);
    director->runUntil(start + std::chrono::seconds(20), homeRuns);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!homeRuns()) {
        return -1;
    }
    // the head picture's download and the covers' requests of the home run out
    director->runUntil(Clock::now() + std::chrono::milliseconds(300));
    net::WorkerThreads::waitUntilIdle();
    std::fprintf(stderr, "sign-in to the card game home: %.1f ms, %zu cards stored\n", ms,
                 storedCards());
    return ms;
}

}  // namespace

int main() {
    g_benchDir = bench::makeBenchDir("signin-bench");
    if (g_benchDir.empty()) {
        std::fprintf(stderr, "no bench folder\n");
        return 1;
    }
    auto* director = engine::Director::getInstance();
    director->setOpenGLView(engine::GLView::createWithFrameSize("bench", {1920, 1080}));
    director->getOpenGLView()->setDesignResolutionSize(480, 320,
                                                       engine::ResolutionPolicy::NoBorder);
    director->setAnimationInterval(1.0 / 60.0);

    service::LocalService::Options options;
    options.filesDir = assetgen::kServiceFilesDir;
    options.samplePassword = kPassword;
    service::LocalService service(std::move(options));
    if (!service.start()) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    const std::string mobile = service::sampleAccounts().front().mobile;

    auto host = bench::connectToService(service.baseUrl());

    std::vector<double> times;
    bool failed = false;
    for (int run = 0; run < kRuns && !failed; ++run) {
        const double ms = signInToHome(mobile);
        failed = ms < 0;
        times.push_back(ms);
    }
    if (!failed) {
        std::printf("signin_to_home_ms: %.1f\n", bench::median(times));
    } else {
        std::fprintf(stderr, "a sign-in did not reach the card game home\n");
    }

    director->end();
    director->runFrames(1);
    net::WorkerThreads::waitUntilIdle();
    engine::TextureCache::getInstance()->waitForAsyncDecodes();
    host::installHost(nullptr);
    host.reset();
    service.stop();
    std::error_code error;
    fs::remove_all(g_benchDir, error);
    return failed ? 1 : 0;
}
