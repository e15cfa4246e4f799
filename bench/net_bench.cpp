// Main thread only.
// md5_vs_openssl: our MD5 over a 256 MiB file against OpenSSL's over the same file, both
// read in 1024-byte blocks. cache_hit_us: p50 from Http::Post with a fresh cached answer
// to its success callback, with 10,000 cached rows.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Percentile.h"
#include "app/Helpers.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "net/Http.h"
#include "net/Md5.h"
#include "net/WorkerThreads.h"
#include "store/DataBase.h"
#include "store/DataTableWebServiceDataCache.h"

namespace {

namespace fs = std::filesystem;

// The shift is done in size_t and gives 268,435,456 bytes, a whole number of the 1 MiB chunks that
// writeBigFile writes and of the 1024-byte blocks the digests read.
constexpr size_t kFileBytes = size_t(256) << 20;
constexpr int kCachedRows = 10000;
constexpr int kRounds = 4;
constexpr int kCacheHits = 2000;

std::string g_benchDir;
std::string g_bigFile;
// The three sample lists outlive the benchmark functions that fill them: main works out its own
// figures from them once the library has finished its runs. With four rounds of one iteration,
// each digest list ends with four entries.
std::vector<double> g_oursSeconds;
std::vector<double> g_opensslSeconds;
std::vector<double> g_hitMicroseconds;

// A fresh folder below WUMBLE_BENCH_DIR (scripts/bench puts it on the build's disk), else
// below the system's temporary folder.
std::string makeBenchDir() {
    const char* chosen = std::getenv("WUMBLE_BENCH_DIR");
    // A variable that is set but empty counts as unset.
    fs::path base =
        chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : fs::temp_directory_path();
    std::error_code error;
    // The error is not looked at here: if the base folder is missing, mkdtemp fails below and the
    // empty result tells main.
    fs::create_directories(base, error);
    std::string pattern = (base / "net-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer. The slash
    // added to the result lets callers append file names directly.
    char* made = mkdtemp(pattern.data());
    return made != nullptr ? std::string(made) + "/" : std::string();
}

bool writeBigFile(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The fixed seed gives the same file contents on every run.
    std::mt19937_64 random(2024);
    std::vector<uint64_t> chunk(1 << 17);
    // One chunk is 131,072 words of 8 bytes, 1 MiB, so the loop writes 256 times and ends exactly
    // at kFileBytes.
    for (size_t written = 0; written < kFileBytes; written += chunk.size() * 8) {
        for (auto& word : chunk) {
            word = random();
        }
        out.write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(chunk.size() * 8));
    }
    // A stream keeps its failed state, so this one test also reports a write that failed earlier
    // in the loop.
    return bool(out.flush());
}

// Opens the file anew and returns the digest as text, the form in which main compares it with
// opensslOnce.
std::string oursOnce() {
    WS_TOOLS::md5 digest;
    std::ifstream in(g_bigFile, std::ios::binary);
    digest.update(in);
    digest.final();
    return digest.toString();
}

std::string opensslOnce() {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr);
    std::ifstream in(g_bigFile, std::ios::binary);
    char block[WS_TOOLS::md5::kReadBlockSize];
    while (in) {
        in.read(block, sizeof block);
        // The read that meets the end of the file fails the stream but may still have delivered
        // bytes, so gcount decides and not the stream's state. Here 262,144 reads fill the block
        // and one more gets 0 bytes, which is skipped.
        if (in.gcount() > 0) {
            EVP_DigestUpdate(context.get(), block, size_t(in.gcount()));
        }
    }
    in.close();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    std::string text;
    for (unsigned int k = 0; k < length; ++k) {
        // The high half of the byte comes first: 0xA7 gives HEX()[10], then HEX()[7]. Taking the
        // digits from the same table as our class keeps letter case from making equal digests
        // differ.
        text.push_back(WS_TOOLS::md5::HEX()[digest[k] >> 4]);
        text.push_back(WS_TOOLS::md5::HEX()[digest[k] & 15]);
    }
    return text;
}

// Times the whole call, including opening the file and building the text, for both digests alike.
// The elapsed time goes to the library, which expects it because of UseManualTime, and to the
// caller's list for main.
template <typename Digest>
void timeDigest(benchmark::State& state, Digest digest, std::vector<double>& seconds) {
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::string text = digest();
        auto stop = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(text);
        double elapsed = std::chrono::duration<double>(stop - start).count();
        seconds.push_back(elapsed);
        state.SetIterationTime(elapsed);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}

void BM_md5_ours(benchmark::State& state) {
    timeDigest(state, oursOnce, g_oursSeconds);
}
void BM_md5_openssl(benchmark::State& state) {
    timeDigest(state, opensslOnce, g_opensslSeconds);
}

// The .invalid top-level domain is reserved and never resolves, so no real server can supply an
// answer. fillCache and BM_cache_hit must both build their addresses here for the cache keys to
// agree.
std::string cachedUrl(int row) {
    return "http://bench.invalid/api/card/res/get.do?row=" + std::to_string(row);
}

bool fillCache() {
    auto* cache = DataTableWebServiceDataCache::instance();
    if (!cache->init()) {
        return false;
    }
    // All rows carry one timestamp, taken just before the inserts, so they are equally old when
    // the hits are timed.
    const long now = Http::now();
    std::string answer = strToSqlStr(R"({"success":true,"data":{"cardId":"c","name":"n"}})");
    // A single transaction around the 10,000 inserts avoids a commit for each row.
    DataBase::instance()->exec("BEGIN");
    for (int row = 0; row < kCachedRows; ++row) {
        Http::Parameters parameters{{"cardId", std::to_string(row)}};
        cache->insert(DataWebServiceDataCacheInfo("row-" + std::to_string(row),
                                                  Http::cacheKey(cachedUrl(row), &parameters),
                                                  answer, now));
    }
    DataBase::instance()->exec("COMMIT");
    return true;
}

void BM_cache_hit(benchmark::State& state) {
    std::mt19937 random(11);
    for (auto _ : state) {
        const int row = int(random() % kCachedRows);
        Http::Parameters parameters{{"cardId", std::to_string(row)}};
        // The callback shares ownership of the promise, so it stays valid for as long as either
        // side holds it. A promise takes one value only: a second call of the callback would
        // throw.
        auto called = std::make_shared<std::promise<std::chrono::steady_clock::time_point>>();
        auto when = called->get_future();
        auto start = std::chrono::steady_clock::now();
        Http::Post(
            cachedUrl(row), &parameters,
            [called](Http*, std::string) { called->set_value(std::chrono::steady_clock::now()); },
            nullptr, true);
        auto stop = when.get();
        double elapsed = std::chrono::duration<double>(stop - start).count();
        g_hitMicroseconds.push_back(elapsed * 1e6);
        state.SetIterationTime(elapsed);
    }
    // The promise can release this thread while the worker that ran the callback is still
    // finishing, so the benchmark waits for the workers before it returns.
    net::WorkerThreads::waitUntilIdle();
}

}  // namespace

int main(int argc, char** argv) {
    engine::Director::getInstance();
    engine::LogBuffer::setEcho(false);
    g_benchDir = makeBenchDir();
    if (g_benchDir.empty()) {
        std::fprintf(stderr, "net_bench: no temporary folder\n");
        return 1;
    }
    g_bigFile = g_benchDir + "big.bin";
    // The writable folder lies inside the bench folder, so the removal at the end takes it along.
    engine::FileUtils::getInstance()->setWritablePath(g_benchDir + "writable/");
    DataBase::instance()->init();

    int status = 0;
    // Nothing is timed unless both digests agree. The comparison also reads the file twice before
    // the first round, so that round does not start on a file never read.
    if (!writeBigFile(g_bigFile) || oursOnce() != opensslOnce()) {
        std::fprintf(stderr, "net_bench: the digests of the test file differ\n");
        status = 1;
    } else if (!fillCache()) {
        std::fprintf(stderr, "net_bench: the response cache could not be filled\n");
        status = 1;
    } else {
        // alternating rounds, so both see the same page cache and clock speed
        for (int round = 0; round < kRounds; ++round) {
            // The round number keeps the benchmark names distinct. One iteration per registration
            // makes each round a single pass over the file.
            const std::string suffix = "/round:" + std::to_string(round);
            benchmark::RegisterBenchmark(("md5_ours" + suffix).c_str(), BM_md5_ours)
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("md5_openssl" + suffix).c_str(), BM_md5_openssl)
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark("cache_hit", BM_cache_hit)
            ->UseManualTime()
            ->Iterations(kCacheHits)
            ->Unit(benchmark::kMicrosecond);
        // Initialize takes the library's own flags out of argv. A filter among them can leave a
        // benchmark unrun and its list empty, which the test below catches before min_element's
        // result is dereferenced.
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();

        // best of the rounds: the least disturbed run of each
        if (g_oursSeconds.empty() || g_opensslSeconds.empty() || g_hitMicroseconds.empty()) {
            std::fprintf(stderr, "net_bench: a benchmark was filtered out\n");
            status = 1;
        } else {
            double ours = *std::min_element(g_oursSeconds.begin(), g_oursSeconds.end());
            double openssl = *std::min_element(g_opensslSeconds.begin(), g_opensslSeconds.end());
            // Above 1 means ours is faster: 0.40 s for OpenSSL against 0.50 s for ours prints
            // 0.800.
            std::printf("md5_vs_openssl: %.3f\n", openssl / ours);
            std::printf("cache_hit_us: %.1f\n", bench::median(g_hitMicroseconds));
        }
    }

    // Failed runs come through here as well. The workers must be idle before the folder is deleted
    // under them.
    net::WorkerThreads::waitUntilIdle();
    std::error_code error;
    // With the error code passed in, a failed removal neither throws nor changes the exit status.
    fs::remove_all(g_benchDir, error);
    return status;
}
