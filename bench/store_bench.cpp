// Main thread only.
// store_find_rfid_20k_us: p50 of DataTableCard::find(int) with 20,000 cards stored.
// store_cache_find_10k_us: p50 of DataTableWebServiceDataCache::find with 10,000 rows of
// 2 KB answers. store_insert_us: p50 of one DataTableCard::insert in the store's journal
// mode; its anchor store_insert_txn_us is the same INSERT run by raw sqlite3 calls inside
// one transaction, and store_insert_vs_txn their ratio. store_insert_<mode>_us: the same
// insert in each journal mode and synchronous level considered.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Percentile.h"
#include "engine/core/FileUtils.h"
#include "store/DataBase.h"
#include "store/DataTableCard.h"
#include "store/DataTableWebServiceDataCache.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCards = 20000;
constexpr int kCacheRows = 10000;
constexpr int kInserts = 3000;
constexpr const char* kInsertSql =
    "INSERT INTO table_card(id, batchId, rfid, coverFileUrl, coverFileMd5) VALUES(?, ?, ?, ?, ?)";

std::string g_benchDir;
int g_freshCount = 0;

struct Mode {
    const char* name;
    const char* journal;  // empty: the store's own choice
    const char* synchronous;
};
// the store's choice first; the others for comparison
const Mode kModes[] = {{"chosen", "", ""},
                       {"delete_full", "DELETE", "FULL"},
                       {"wal_full", "WAL", "FULL"},
                       {"wal_normal", "WAL", "NORMAL"}};

// One list of microsecond samples per figure. The journal modes take the slots from InsertChosen
// on: mode 0 goes to slot 3 and mode 3 to slot 6, so InsertChosen has to stay the last enumerator
// and a longer kModes has to fit in these 8.
std::vector<std::vector<double>> g_samples(8);
enum Figure { FindRfid, CacheFind, InsertTxn, InsertChosen };

std::string makeBenchDir() {
    // on the disk the build lives on, not a memory file system, so that syncs cost
    const char* base = std::getenv("WUMBLE_BENCH_DIR");
    std::string root = base != nullptr && *base ? base : fs::temp_directory_path().string();
    fs::create_directories(root);
    std::string pattern = root + "/wumble-store-bench-XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made != nullptr ? std::string(made) + "/" : std::string();
}

// A new, empty database file, reached as the app reaches it.
std::string openFreshStore(const Mode& mode) {
    // The counter gives each call a folder of its own, db-0/, db-1/ and so on, so no benchmark
    // finds rows left by an earlier one. The trailing slash lets a caller append a file name
    // directly.
    std::string dir = g_benchDir + "db-" + std::to_string(g_freshCount++) + "/";
    engine::FileUtils::getInstance()->setWritablePath(dir);
    auto* database = DataBase::instance();
    database->init();
    if (*mode.journal != '\0') {
        database->exec(std::string("PRAGMA journal_mode=") + mode.journal);
        database->exec(std::string("PRAGMA synchronous=") + mode.synchronous);
    }
    DataTableCard::instance()->init();
    DataTableWebServiceDataCache::instance()->init();
    return dir;
}

// The number alone decides the row: card(5) has id card-5 and rfid 100005. Distinct numbers
// therefore never collide on the id, which is the primary key in the raw benchmark's table.
DataCardInfo card(int n) {
    return DataCardInfo("card-" + std::to_string(n), "animal", 100000 + n,
                        "http://cdn.example/cards/" + std::to_string(n) + ".png",
                        "0123456789abcdef0123456789abcdef");
}

// Times each call on its own, because the medians printed by main need single samples and not a
// total. One reading goes to the library in seconds and to samples in microseconds: 0.000012 s is
// stored as 12. The benchmark has to be registered with UseManualTime for SetIterationTime to
// count.
template <typename Operation>
void timeEach(benchmark::State& state, std::vector<double>& samples, Operation operation) {
    // A repeated run of the same benchmark replaces its samples instead of mixing with them.
    samples.clear();
    int n = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        operation(n++);
        auto stop = std::chrono::steady_clock::now();
        double elapsed = std::chrono::duration<double>(stop - start).count();
        samples.push_back(elapsed * 1e6);
        state.SetIterationTime(elapsed);
    }
}

void BM_find_rfid(benchmark::State& state) {
    openFreshStore(kModes[0]);
    auto* cards = DataTableCard::instance();
    // One transaction for the whole fill spares a commit per row. The fill lies outside timeEach
    // and so is not measured.
    DataBase::instance()->exec("BEGIN");
    for (int n = 0; n < kCards; ++n) {
        cards->insert(card(n));
    }
    DataBase::instance()->exec("COMMIT");
    // The fixed seed asks for the same cards in each run. The remainder is 0 to 19999, so the rfid
    // lies in 100000 to 119999 and each lookup is for a card that was inserted; misses are not
    // measured.
    std::mt19937 random(7);
    timeEach(state, g_samples[FindRfid], [&](int) {
        DataCardInfo found = cards->find(100000 + static_cast<int>(random() % kCards));
        benchmark::DoNotOptimize(found);
    });
}

void BM_cache_find(benchmark::State& state) {
    openFreshStore(kModes[0]);
    auto* cache = DataTableWebServiceDataCache::instance();
    std::string answer(2048, 'x');
    answer.replace(0, 40, R"({"success":true,"code":0,"msg":"","data":)");
    DataBase::instance()->exec("BEGIN");
    for (int n = 0; n < kCacheRows; ++n) {
        cache->insert(DataWebServiceDataCacheInfo(
            "row-" + std::to_string(n),
            "http://api.example/api/card/res/get.do?cardId=" + std::to_string(n), answer,
            1700000000L + n));
    }
    DataBase::instance()->exec("COMMIT");
    std::mt19937 random(11);
    timeEach(state, g_samples[CacheFind], [&](int) {
        auto found = cache->find("http://api.example/api/card/res/get.do?cardId=" +
                                 std::to_string(random() % kCacheRows));
        benchmark::DoNotOptimize(found);
    });
}

// No BEGIN surrounds these inserts, unlike the two fills above, so the cost of committing is part
// of each sample. The table starts empty and grows as the run goes on.
void BM_insert(benchmark::State& state, size_t modeIndex) {
    openFreshStore(kModes[modeIndex]);
    auto* cards = DataTableCard::instance();
    timeEach(state, g_samples[InsertChosen + modeIndex], [&](int n) { cards->insert(card(n)); });
}

// The anchor: the same statement, raw, inside one transaction, on a file set up the same.
void BM_insert_raw_transaction(benchmark::State& state) {
    std::string path = openFreshStore(kModes[0]) + "raw.db";
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // The table and its rfid index are a hand-written counterpart of the store's own. If the
    // store's columns or indexes change, this copy has to follow, or store_insert_vs_txn compares
    // two different amounts of work.
    sqlite3_exec(db,
                 "CREATE TABLE table_card(id TEXT PRIMARY KEY NOT NULL, batchId TEXT NOT NULL, "
                 "rfid INTEGER NOT NULL, coverFileUrl TEXT NOT NULL, coverFileMd5 TEXT NOT NULL)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE INDEX index_card_rfid ON table_card(rfid)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // Building the card and preparing the statement count towards each sample. BM_insert also
    // builds its card inside the timed call, so that cost is on both sides of the ratio.
    timeEach(state, g_samples[InsertTxn], [&](int n) {
        DataCardInfo c = card(n);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, kInsertSql, -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, c.id.data(), static_cast<int>(c.id.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, c.batchId.data(), static_cast<int>(c.batchId.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 3, c.rfid);
        sqlite3_bind_text(statement, 4, c.coverFileUrl.data(),
                          static_cast<int>(c.coverFileUrl.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 5, c.coverFileMd5.data(),
                          static_cast<int>(c.coverFileMd5.size()), SQLITE_TRANSIENT);
        sqlite3_step(statement);
        sqlite3_finalize(statement);
    });
    // timeEach has returned by now, so the final commit is in none of the samples.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
    g_benchDir = makeBenchDir();
    if (g_benchDir.empty()) {
        std::fprintf(stderr, "store_bench: no folder for the database files\n");
        return 1;
    }
    // A fixed count keeps the library from rerunning the function with growing counts until the
    // timing is stable, which would repeat the 20,000-card fill each time.
    benchmark::RegisterBenchmark("store_find_rfid_20k", BM_find_rfid)
        ->UseManualTime()
        ->Iterations(20000);
    benchmark::RegisterBenchmark("store_cache_find_10k", BM_cache_find)
        ->UseManualTime()
        ->Iterations(10000);
    benchmark::RegisterBenchmark("store_insert_txn", BM_insert_raw_transaction)
        ->UseManualTime()
        ->Iterations(kInserts);
    // The index is captured by value because the benchmarks run after this loop has ended. The
    // test m == 1 is bound to the place of delete_full in kModes: it gets 3000 / 10 = 300 inserts,
    // so reordering the table would shorten another mode's run.
    for (size_t m = 0; m < std::size(kModes); ++m) {
        benchmark::RegisterBenchmark((std::string("store_insert_") + kModes[m].name).c_str(),
                                     [m](benchmark::State& state) { BM_insert(state, m); })
            ->UseManualTime()
            ->Iterations(m == 1 ? kInserts / 10 : kInserts);  // DELETE/FULL syncs every insert
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    double insert = bench::median(g_samples[InsertChosen]);
    double anchor = bench::median(g_samples[InsertTxn]);
    std::printf("store_find_rfid_20k_us: %.2f\n", bench::median(g_samples[FindRfid]));
    std::printf("store_cache_find_10k_us: %.2f\n", bench::median(g_samples[CacheFind]));
    std::printf("store_insert_us: %.2f\n", insert);
    std::printf("store_insert_txn_us: %.2f\n", anchor);
    std::printf("store_insert_vs_txn: %.2f\n", anchor > 0 ? insert / anchor : 0.0);
    // Starts at 1 since mode 0 has already been printed as store_insert_us.
    for (size_t m = 1; m < std::size(kModes); ++m) {
        std::printf("store_insert_%s_us: %.2f\n", kModes[m].name,
                    bench::median(g_samples[InsertChosen + m]));
    }

    std::error_code error;
    fs::remove_all(g_benchDir, error);
    return 0;
}
