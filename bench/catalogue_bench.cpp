// Main thread only.
// catalogue_sync_20k_ms: a whole update pass (every request over loopback to the local service,
// the merges, the removals, the loading step without covers, the hand-over) from an empty store
// with 20,000 cards over the nine groups. catalogue_resync_20k_ms: the same pass again, nothing
// changed. catalogue_sync_scaling: the 20,000-card pass per card over a 2,000-card pass per
// card. card_list_open_500_ms: createScene of a group of 500 cards whose covers are on the
// device and in the texture cache, as the loading step leaves them; card_list_open_empty_ms:
// of a group without cards, and card_list_open_empty_vs_500 the one over the other;
// card_list_open_500_placeholders_ms: of 500 cards whose covers are not on the device yet.
// Medians of a few runs.
// catalogue_sync_vs_floor: the 20,000-card pass over the sum of three floors measured in the
// same runs (the median of each run's ratio): catalogue_floor_http_ms, the pass's eleven requests
// replayed over the same transport in the pass's order, nothing done with the answers;
// catalogue_floor_parse_ms, the JSON parse of those answers; catalogue_floor_insert_ms, the rows
// the pass stored (cards and groups) inserted into an empty store in one transaction.
// catalogue_cache_bytes_20k: the bytes of the answers the response cache holds after the pass.
#include <malloc.h>
#include <unistd.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchApp.h"
#include "BenchStore.h"
#include "Percentile.h"
#include "ProcessMemory.h"
#include "app/Helpers.h"
#include "app/TexturePacker.h"
#include "assetgen/AssetPaths.h"
#include "base/BoundedJson.h"
#include "bridge/HostCallbacks.h"
#include "bridge/NetWorkStateListener.h"
#include "cardgame/WumbleCardListScene.h"
#include "cardgame/WumbleMainScene.h"
#include "cardgame/WumbleUpdateScene.h"
#include "desktop/DesktopHostTransport.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/Log.h"
#include "engine/textures/TextureCache.h"
#include "host/DesktopHost.h"
#include "net/Http.h"
#include "net/UrlEncoding.h"
#include "net/WorkerThreads.h"
#include "service/LocalService.h"
#include "service/SampleData.h"
#include "store/DataBase.h"
#include "store/DataBaseTransaction.h"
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

constexpr int kRuns = 5;

std::string g_benchDir;

void openFreshStore() {
    static bench::FreshStores stores(g_benchDir);
    stores.open();
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One pass of the update scene until the card game home runs; its milliseconds, or -1.
double updatePass() {
    auto* director = engine::Director::getInstance();
    const auto start = Clock::now();
    director->runWithScene(WumbleUpdateScene::create());
    const auto deadline = start + std::chrono::seconds(120);
    // the home that follows may take the old home's memory: the update scene must have run
    bool updating = false;
    for (;;) {
        engine::Scene* running = director->getRunningScene();
        updating = updating || dynamic_cast<WumbleUpdateScene*>(running) != nullptr;
        if (updating && dynamic_cast<WumbleMainScene*>(running) != nullptr) {
            break;
        }
        if (Clock::now() > deadline) {
            return -1;
        }
        engine::TextureCache::getInstance()->waitForAsyncDecodes();
        director->mainLoop();
        std::this_thread::yield();
    }
    return msSince(start);
}

struct PassTimes {
    double sync = 0;
    double resync = 0;
    double httpFloor = 0;
    double parseFloor = 0;
    double insertFloor = 0;
    double cacheBytes = 0;
    // the median of each run's pass over that run's floors
    double syncVsFloor = 0;
    // the process's resident memory in MB (the local service's included) at its highest
    // during the first run's pass and its repeat, and after them once freed memory went back
    double peakRssMb = -1;
    double steadyRssMb = -1;
};

// The pass's requests, in its order: the two group requests together, then each group's card
// list after the one before has answered. Fills `bodies`; the milliseconds, or -1.
double replayRequests(host::HttpTransport& transport, std::vector<std::string>& bodies) {
    struct Answers {
        std::mutex mutex;
        std::condition_variable changed;
        int count = 0;
        bool failed = false;
    } answers;
    bodies.clear();
    const std::string base = Http::serviceBaseUrl();
    std::vector<std::vector<std::pair<std::string, std::string>>> rounds;
    rounds.push_back({{base + WumbleUpdateScene::sm_cardTypeListApi, ""},
                      {base + WumbleUpdateScene::sm_batchListApi, ""}});
    const auto& groups = DataCardBatchInfo::s_batchIdList;
    rounds.push_back({{base + WumbleUpdateScene::sm_cardListApi, ""}});
    for (size_t g = 1; g < groups.size(); ++g) {
        rounds.push_back({{base + WumbleUpdateScene::sm_cardListApi2,
                           net::UrlEncoding::form({{"cardType", groups[g]}})}});
    }
    size_t total = 0;
    for (const auto& round : rounds) {
        total += round.size();
    }
    bodies.resize(total);
    const auto start = Clock::now();
    size_t index = 0;
    for (const auto& round : rounds) {
        int expected = 0;
        {
            std::lock_guard<std::mutex> lock(answers.mutex);
            expected = answers.count + static_cast<int>(round.size());
        }
        for (const auto& [url, form] : round) {
            std::string* body = &bodies[index++];
            transport.post(url, form, "", [&answers, body](const host::HttpTransport::Response& r) {
                std::lock_guard<std::mutex> lock(answers.mutex);
                *body = r.body;
                answers.failed = answers.failed || !r.answered || r.status != 200;
                ++answers.count;
                answers.changed.notify_all();
            });
        }
        std::unique_lock<std::mutex> lock(answers.mutex);
        if (!answers.changed.wait_for(lock, std::chrono::seconds(30),
                                      [&] { return answers.count >= expected; }) ||
            answers.failed) {
            return -1;
        }
    }
    return msSince(start);
}

double parseAnswers(const std::vector<std::string>& bodies) {
    const auto start = Clock::now();
    size_t members = 0;
    for (const auto& body : bodies) {
        rapidjson::Document document;
        if (!base::parseBoundedJson(document, body) || !document.IsObject()) {
            return -1;
        }
        members += document.MemberCount();
    }
    const double elapsed = msSince(start);
    return members > 0 ? elapsed : -1;
}

// The cards and groups inserted into a fresh store in one transaction.
double insertRows(const std::vector<DataCardInfo>& cards,
                  const std::vector<DataCardBatchInfo>& groups) {
    openFreshStore();
    const auto start = Clock::now();
    {
        DataBaseTransaction transaction;
        for (const auto& group : groups) {
            DataTableCardBatch::instance()->insert(group);
        }
        for (const auto& card : cards) {
            DataTableCard::instance()->insert(card);
        }
        if (!transaction.commit()) {
            return -1;
        }
    }
    return msSince(start);
}

double cachedAnswerBytes() {
    double bytes = 0;
    DataBase::instance()->each("SELECT length(CAST(res AS BLOB)) FROM table_web_service_data_cache",
                               {}, [&](const DataBase::RowView& row) {
                                   long long length = 0;
                                   if (row.integer(0, length)) {
                                       bytes += static_cast<double>(length);
                                   }
                               });
    return bytes;
}

PassTimes measurePasses(service::LocalService& service, const service::Catalogue& files,
                        size_t cardCount, bool floors) {
    service.setCatalogue(
        service::largeCatalogue(cardCount, files, service::knownGroupIds().size()));
    desktop::DesktopHostTransport transport;
    std::vector<double> syncs;
    std::vector<double> resyncs;
    std::vector<double> https;
    std::vector<double> parses;
    std::vector<double> inserts;
    std::vector<double> ratios;
    PassTimes times;
    for (int run = 0; run < kRuns; ++run) {
        openFreshStore();
        const bool peakReset = run == 0 && bench::resetPeakResidentSize();
        syncs.push_back(updatePass());
        times.cacheBytes = cachedAnswerBytes();
        resyncs.push_back(updatePass());
        if (peakReset) {
            times.peakRssMb = static_cast<double>(bench::statusKb("VmHWM")) / 1024;
            malloc_trim(0);  // what the pass freed goes back, and what it holds stays
            times.steadyRssMb = static_cast<double>(bench::statusKb("VmRSS")) / 1024;
        }
        const size_t stored = DataTableCard::instance()->list("ABC").size();
        std::fprintf(stderr, "%zu cards: pass %.1f ms, again %.1f ms, ABC holds %zu\n", cardCount,
                     syncs.back(), resyncs.back(), stored);
        if (!floors) {
            continue;
        }
        const std::vector<DataCardInfo> cards = DataTableCard::instance()->list("");
        const std::vector<DataCardBatchInfo> groups = DataTableCardBatch::instance()->list();
        std::vector<std::string> bodies;
        https.push_back(replayRequests(transport, bodies));
        parses.push_back(parseAnswers(bodies));
        inserts.push_back(insertRows(cards, groups));
        ratios.push_back(syncs.back() / (https.back() + parses.back() + inserts.back()));
        std::fprintf(stderr,
                     "floors: requests %.1f ms, parse %.1f ms, insert %.1f ms (%zu cards)\n",
                     https.back(), parses.back(), inserts.back(), cards.size());
    }
    times.sync = bench::median(syncs);
    times.resync = bench::median(resyncs);
    times.httpFloor = bench::median(https);
    times.parseFloor = bench::median(parses);
    times.insertFloor = bench::median(inserts);
    times.syncVsFloor = bench::median(ratios);
    if (std::find_if(https.begin(), https.end(), [](double v) { return v < 0; }) != https.end() ||
        std::find_if(parses.begin(), parses.end(), [](double v) { return v < 0; }) !=
            parses.end() ||
        std::find_if(inserts.begin(), inserts.end(), [](double v) { return v < 0; }) !=
            inserts.end()) {
        times.httpFloor = -1;
    }
    return times;
}

// createScene of a group's list, the median of nine; each scene goes with the frame after it.
double openList(const std::string& groupId) {
    std::vector<double> opens;
    for (int run = 0; run < 9; ++run) {
        const auto start = Clock::now();
        WumbleCardListScene* scene = WumbleCardListScene::createScene(groupId);
        opens.push_back(msSince(start));
        if (scene == nullptr) {
            return -1;
        }
        engine::Director::getInstance()->runFrames(1);  // lets the autoreleased scene go
    }
    return bench::median(opens);
}

struct CardListTimes {
    double empty = 0;
    double covers500 = 0;
    double placeholders500 = 0;
};

CardListTimes measureCardListOpen() {
    openFreshStore();
    auto& lists = WumbleUpdateScene::s_cardList;
    // the last pass left every group its cards, none of whose covers is on this fresh device
    std::fprintf(stderr, "the earth group as the last pass left it (%zu cards) opens in %.2f ms\n",
                 lists["earth"].size(), openList("earth"));
    lists.clear();

    CardListTimes times;
    times.empty = openList("earth");
    std::fprintf(stderr, "an empty card list titled in Latin letters opens in %.2f ms\n",
                 openList("ABC"));

    auto& covered = lists["animal"];
    auto& uncovered = lists["astronomy"];
    covered = bench::coveredCards(500);
    for (int i = 0; i < 500; ++i) {
        // a cover not downloaded yet: looked up by its address, shown as the placeholder
        DataCardInfo waiting("card-a" + std::to_string(i), "astronomy", 200000 + i,
                             "http://127.0.0.1/files/covers/a" + std::to_string(i) + ".png", "md5");
        uncovered.emplace_back(waiting, DataFileInfo());
    }
    times.covers500 = openList("animal");
    times.placeholders500 = openList("astronomy");
    return times;
}

}  // namespace

int main() {
    g_benchDir = bench::makeBenchDir("catalogue-bench");
    if (g_benchDir.empty()) {
        std::fprintf(stderr, "no bench folder\n");
        return 1;
    }
    auto* director = engine::Director::getInstance();
    director->setOpenGLView(engine::GLView::createWithFrameSize("bench", {1280, 720}));
    director->getOpenGLView()->setDesignResolutionSize(480, 320,
                                                       engine::ResolutionPolicy::NoBorder);

    service::LocalService::Options options;
    options.filesDir = assetgen::kServiceFilesDir;
    options.catalogueNeedsSignIn = false;
    service::LocalService service(std::move(options));
    if (!service.start()) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    const service::Catalogue files = *service.catalogue();

    auto host = bench::connectToService(service.baseUrl());
    TexturePacker::WumbleMain::addSpriteFramesToCache();

    const PassTimes small = measurePasses(service, files, 2000, false);
    const PassTimes large = measurePasses(service, files, 20000, true);
    const CardListTimes open = measureCardListOpen();

    std::printf("catalogue_sync_20k_ms: %.1f\n", large.sync);
    std::printf("catalogue_floor_http_ms: %.1f\n", large.httpFloor);
    std::printf("catalogue_floor_parse_ms: %.1f\n", large.parseFloor);
    std::printf("catalogue_floor_insert_ms: %.1f\n", large.insertFloor);
    std::printf("catalogue_sync_vs_floor: %.2f\n", large.syncVsFloor);
    std::printf("catalogue_resync_20k_ms: %.1f\n", large.resync);
    std::printf("catalogue_cache_bytes_20k: %.0f\n", large.cacheBytes);
    std::printf("catalogue_20k_peak_rss_mb: %.1f\n", large.peakRssMb);
    std::printf("catalogue_20k_peak_over_steady_mb: %.1f\n", large.peakRssMb - large.steadyRssMb);
    std::printf("catalogue_sync_scaling: %.3f\n", (large.sync / 20000) / (small.sync / 2000));
    std::printf("card_list_open_500_ms: %.2f\n", open.covers500);
    std::printf("card_list_open_empty_ms: %.2f\n", open.empty);
    std::printf("card_list_open_empty_vs_500: %.3f\n",
                open.covers500 > 0 ? open.empty / open.covers500 : -1);
    std::printf("card_list_open_500_placeholders_ms: %.2f\n", open.placeholders500);
    std::fprintf(stderr, "2,000 cards: pass %.1f ms, again %.1f ms\n", small.sync, small.resync);

    director->end();
    director->runFrames(1);
    net::WorkerThreads::waitUntilIdle();
    host::installHost(nullptr);
    host.reset();
    service.stop();
    std::error_code error;
    fs::remove_all(g_benchDir, error);
    return large.sync < 0 || large.resync < 0 || small.sync < 0 || open.empty < 0 ||
                   open.covers500 < 0 || open.placeholders500 < 0 || large.httpFloor < 0
               ? 1
               : 0;
}
