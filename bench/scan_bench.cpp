// Main thread only.
// scan_to_play_20k_us: p50 microseconds from an NFC scanCard of a card whose audio list is
// cached to the start of its playback, with 20,000 cards in the catalogue (every card's list
// and file stored); scan_to_play_20k_p99_us its p99. scan_to_play_2k_us: the same with 2,000
// cards, and scan_to_play_scaling the 20,000-card p50 over the 2,000-card p50.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchCatalogue.h"
#include "Percentile.h"
#include "app/Helpers.h"
#include "cardgame/WumbleMainScene.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "store/DataBase.h"
#include "store/DataCardBatchInfo.h"
#include "store/DataTableCard.h"
#include "store/DataTableCardAudio.h"
#include "store/DataTableFile.h"
#include "store/DataTableKeyValue.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScans = 5000;
// the cards laid during the measurement, each laid once before it to fill the memory cache
constexpr int kLaidCards = 500;

std::string g_benchDir;
std::chrono::steady_clock::time_point g_started;
bool g_missedPlayback = false;

// Plays nothing; notes when the engine asked it to start.
class StartClock : public engine::AudioBackend {
public:
    bool start(int, const std::string&, bool, float, EndHandler) override {
        g_started = std::chrono::steady_clock::now();
        return true;
    }
    void pause(int) override {}
    void resume(int) override {}
    void stop(int) override {}
};

void BM_scan_to_play(benchmark::State& state, int cards, std::vector<double>& samples) {
    bench::fillCatalogue(g_benchDir + "cards-" + std::to_string(cards) + "/", cards);
    WumbleMainScene::resetScanState();
    std::mt19937 random(static_cast<unsigned>(cards));
    std::vector<int> laid;
    for (int i = 0; i < kLaidCards; ++i) {
        laid.push_back(1 + static_cast<int>(random() % static_cast<unsigned>(cards)));
    }
    for (int number : laid) {
        WumbleMainScene::scanCard(number);  // the list is in memory from now on
    }
    engine::LogBuffer::clear();
    samples.clear();
    size_t next = 0;
    for (auto _ : state) {
        const int number = laid[next++ % laid.size()];
        const auto start = std::chrono::steady_clock::now();
        WumbleMainScene::scanCard(number);
        if (g_started < start) {
            g_missedPlayback = true;
            state.SkipWithError("a scan started no playback");
            break;
        }
        const double elapsed = std::chrono::duration<double>(g_started - start).count();
        samples.push_back(elapsed * 1e6);
        state.SetIterationTime(elapsed);
        if (next % 1000 == 0) {
            engine::LogBuffer::clear();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    engine::Director::getInstance();  // this thread is the main thread
    engine::LogBuffer::setEcho(false);
    g_benchDir = bench::makeBenchDir("scan-bench");
    if (g_benchDir.empty()) {
        std::fprintf(stderr, "scan_bench: no folder for the database files\n");
        return 1;
    }
    engine::AudioEngine::setBackend(std::make_shared<StartClock>());
    srand48(7);

    std::vector<double> small;
    std::vector<double> large;
    benchmark::RegisterBenchmark(
        "scan_to_play_2k", [&](benchmark::State& state) { BM_scan_to_play(state, 2000, small); })
        ->UseManualTime()
        ->Iterations(kScans);
    benchmark::RegisterBenchmark(
        "scan_to_play_20k", [&](benchmark::State& state) { BM_scan_to_play(state, 20000, large); })
        ->UseManualTime()
        ->Iterations(kScans);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    engine::AudioEngine::setBackend(nullptr);

    const double small50 = bench::percentile(small, 0.5);
    const double large50 = bench::percentile(large, 0.5);
    std::printf("scan_to_play_2k_us: %.1f\n", small50);
    std::printf("scan_to_play_20k_us: %.1f\n", large50);
    std::printf("scan_to_play_20k_p99_us: %.1f\n", bench::percentile(large, 0.99));
    std::printf("scan_to_play_scaling: %.3f\n", small50 > 0 ? large50 / small50 : 0.0);
    std::error_code error;
    fs::remove_all(g_benchDir, error);
    return g_missedPlayback || small.empty() || large.empty() ? 1 : 0;
}
