// Main thread only.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "assetgen/AssetPaths.h"
#include "engine/core/FileUtils.h"
#include "store/DataBase.h"
#include "store/DataTableCard.h"
#include "store/DataTableCardAudio.h"
#include "store/DataTableCardBatch.h"
#include "store/DataTableFile.h"
#include "store/DataTableKeyValue.h"
#include "store/DataTableUser.h"
#include "store/DataTableWebServiceDataCache.h"

namespace bench {

// A fresh folder for a program's database files (under WUMBLE_BENCH_DIR when set), with a
// trailing slash; empty when none can be made.
inline std::string makeBenchDir(const std::string& program) {
    namespace fs = std::filesystem;
    const char* base = std::getenv("WUMBLE_BENCH_DIR");
    std::string root = base != nullptr && *base ? base : fs::temp_directory_path().string();
    std::error_code error;
    fs::create_directories(root, error);
    std::string pattern = root + "/wumble-" + program + "-XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made != nullptr ? std::string(made) + "/" : std::string();
}

// Makes `dir` the writable folder (after the app's assets in the search) and opens the store
// there with every table.
inline void openStoreAt(const std::string& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    auto* files = engine::FileUtils::getInstance();
    files->setWritablePath(dir);
    files->setSearchPaths({assetgen::kAppAssetsDir, dir});
    DataBase::instance()->init();
    DataTableCard::instance()->init();
    DataTableCardBatch::instance()->init();
    DataTableCardAudio::instance()->init();
    DataTableFile::instance()->init();
    DataTableKeyValue::instance()->init();
    DataTableUser::instance()->init();
    DataTableWebServiceDataCache::instance()->init();
}

// A store of its own for each run of a program, in folders below its bench folder.
class FreshStores {
public:
    explicit FreshStores(std::string benchDir) : m_benchDir(std::move(benchDir)) {}
    void open() { openStoreAt(m_benchDir + "store-" + std::to_string(m_count++) + "/"); }

private:
    std::string m_benchDir;
    int m_count = 0;
};

}  // namespace bench
