// Main thread only.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchStore.h"
#include "cardgame/WumbleMainScene.h"
#include "engine/core/FileUtils.h"
#include "store/DataBase.h"
#include "store/DataCardBatchInfo.h"
#include "store/DataTableCard.h"
#include "store/DataTableCardAudio.h"
#include "store/DataTableFile.h"
#include "store/DataTableKeyValue.h"

namespace bench {

// distinct files on disk that the stored file records point at
inline constexpr int kFilesOnDisk = 16;
inline constexpr const char* kCatalogueBase = "http://service.bench";

inline std::string benchCardId(int n) {
    return "card-" + std::to_string(n);
}

// The name of one of the files on disk.
inline std::string benchFileName(int f) {
    return "file-" + std::to_string(f) + ".mp3";
}

// Makes `dir` the writable folder and fills its store with `cards` cards over the shown groups,
// each with one to four main audios whose list is fresh in the store and whose files are
// recorded and on disk. The files hold a few placeholder bytes.
inline void fillCatalogue(const std::string& dir, int cards) {
    auto* files = engine::FileUtils::getInstance();
    files->setWritablePath(dir);
    files->setSearchPaths({dir});
    DataBase::instance()->init();
    DataTableCard::instance()->init();
    DataTableCardAudio::instance()->init();
    DataTableFile::instance()->init();
    DataTableKeyValue::instance()->init();
    for (int f = 0; f < kFilesOnDisk; ++f) {
        std::ofstream(dir + benchFileName(f)) << "ID3";
    }
    const long now = static_cast<long>(std::time(nullptr));
    auto* database = DataBase::instance();
    database->exec("BEGIN");
    for (int n = 1; n <= cards; ++n) {
        const std::string id = benchCardId(n);
        const std::string& group = DataCardBatchInfo::s_batchIdList[n % 6];
        DataTableCard::instance()->insert(DataCardInfo(id, group, n, "", ""));
        for (int k = 0; k <= n % 4; ++k) {
            const std::string url = std::string(kCatalogueBase) + "/files/audio/" + id + "-" +
                                    std::to_string(k) + ".mp3";
            DataTableCardAudio::instance()->insert(DataCardAudioInfo(
                id + "-audio-" + std::to_string(k), id, url, "0123456789abcdef0123456789abcdef",
                DataCardAudioInfo::MainAudio));
            DataFileInfo file;
            file.fileId = id + "-file-" + std::to_string(k);
            file.sourceUrl = url;
            file.fileName = benchFileName((n + k) % kFilesOnDisk);
            file.fileMd5 = "0123456789abcdef0123456789abcdef";
            DataTableFile::instance()->insert(file);
        }
        database->exec("INSERT INTO table_key_value(_key, _value, date) VALUES(?, ?, ?)",
                       {std::string(WumbleMainScene::sm_checkoutCardAudioUpdateKey) + id,
                        std::string("true"), static_cast<long long>(now)});
    }
    database->exec("COMMIT");
}

}  // namespace bench
