// Main thread only.
#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Helpers.h"
#include "assetgen/AssetPaths.h"
#include "bridge/HostCallbacks.h"
#include "bridge/NetWorkStateListener.h"
#include "desktop/DesktopHostTransport.h"
#include "engine/core/Director.h"
#include "engine/textures/TextureCache.h"
#include "host/DesktopHost.h"
#include "net/Http.h"
#include "store/DataCardInfo.h"
#include "store/DataFileInfo.h"
#include "store/DataTableFile.h"

namespace bench {

// Installs the desktop host with the app's host callbacks, points the app at `serviceBaseUrl`
// and runs frames until the app sees the network.
inline std::shared_ptr<host::DesktopHost> connectToService(const std::string& serviceBaseUrl) {
    auto host = desktop::makeDesktopHost();
    host::installHost(host);
    hostcallbacks::registerAll();
    Http::registerHostCallbacks();
    Http::setServiceBaseUrl(serviceBaseUrl);
    host->setConnectivity(1);
    for (int i = 0; i < 1000 && getNetWorkState() != NetWorkStateListener::NetConnected &&
                    getNetWorkState() != NetWorkStateListener::NetConnectedOther;
         ++i) {
        host->waitIdle();
        engine::Director::getInstance()->mainLoop();
    }
    return host;
}

// `count` cards of the animal group whose covers are on the device, as the loading step leaves
// them: the sample covers copied into the writable folder (40 files shared in turn), their
// file rows stored and their pictures queued for decoding.
inline std::vector<std::pair<DataCardInfo, DataFileInfo>> coveredCards(int count) {
    namespace fs = std::filesystem;
    std::vector<std::pair<DataCardInfo, DataFileInfo>> cards;
    const std::string cover = std::string(assetgen::kServiceFilesDir) + "covers/";
    std::vector<std::string> pictures;
    for (const auto& entry : fs::directory_iterator(cover)) {
        if (entry.path().extension() == ".png") {
            pictures.push_back(entry.path().string());
        }
    }
    std::sort(pictures.begin(), pictures.end());
    auto* textures = engine::TextureCache::getInstance();
    for (int i = 0; i < count && !pictures.empty(); ++i) {
        const std::string fileName = "cover-" + std::to_string(i % 40) + ".png";
        if (i < 40) {
            fs::copy_file(pictures[static_cast<size_t>(i) % pictures.size()],
                          fullFilePath(fileName), fs::copy_options::overwrite_existing);
        }
        DataFileInfo file;
        file.fileId = "file-" + std::to_string(i);
        file.sourceUrl = "http://127.0.0.1/files/covers/c" + std::to_string(i) + ".png";
        file.fileName = fileName;
        file.fileMd5 = "md5";
        DataTableFile::instance()->insert(file);
        textures->addImage(fileName);
        DataCardInfo card("card-" + std::to_string(i), "animal", 100000 + i, file.sourceUrl, "md5");
        cards.emplace_back(card, file);
    }
    return cards;
}

}  // namespace bench
