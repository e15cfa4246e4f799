// Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/Helpers.h"
#include "app/PersonalCenter.h"
#include "app/TexturePacker.h"
#include "assetgen/AssetPaths.h"
#include "bridge/BlueDeviceListener.h"
#include "bridge/HostCallbacks.h"
#include "bridge/NFCDeviceListener.h"
#include "cardgame/WumbleBlueScene.h"
#include "cardgame/WumbleCardListScene.h"
#include "cardgame/WumbleCardListScrollView.h"
#include "cardgame/WumbleMainScene.h"
#include "cardgame/WumbleUpdateScene.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/Log.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureCache.h"
#include "engine/touch/TouchDispatcher.h"
#include "engine/ui/Button.h"
#include "host/Host.h"
#include "host/NativeMethods.h"
#include "host/TestHost.h"
#include "net/Http.h"
#include "net/Md5.h"
#include "net/WorkerThreads.h"
#include "store/DataTableCardBatch.h"
#include "store/DataTableFile.h"
#include "store/DataTableUser.h"
#include "support/FakeAppRoutes.h"
#include "support/FreshTables.h"

namespace cardgametest {

// Ends without a slash. SetUp gives it to Http as the base address of the service.
inline constexpr const char* kBase = "http://service.test:8080";

// The card game's scenes through the test host and the engine stand-in, with the game's
// sheet loaded as the loading step leaves it.
class CardGameScenesTest : public ::testing::Test {
protected:
    // The order matters: the view exists before any scene is built, the host is installed before
    // the callbacks are registered, and the search paths are set before the sheet is loaded.
    void SetUp() override {
        auto* director = engine::Director::getInstance();
        director->setOpenGLView(engine::GLView::createWithFrameSize("test", {1280, 720}));
        // Frame and design size are both 16:9, with 1280/1920 and 720/1080 each 2/3, so NoBorder
        // crops nothing and design coordinates map evenly to the frame.
        director->getOpenGLView()->setDesignResolutionSize(1920, 1080,
                                                           engine::ResolutionPolicy::NoBorder);
        m_host = std::make_shared<host::TestHost>();
        host::installHost(m_host);
        hostcallbacks::registerAll();
        Http::registerHostCallbacks();
        Http::setServiceBaseUrl(kBase);
        // The extra parentheses keep the commas between the template arguments from splitting the
        // macro's argument.
        ASSERT_TRUE((testsupport::freshTables<DataTableCardBatch, DataTableFile, DataTableUser>()));
        auto* files = engine::FileUtils::getInstance();
        // FileUtils is shared by the whole process, so the paths are kept here for TearDown to put
        // back.
        m_searchPaths = files->getSearchPaths();
        files->setSearchPaths({assetgen::kAppAssetsDir, writeFilePath()});
        TexturePacker::WumbleMain::addSpriteFramesToCache();
        // The card list and the scroll position are static and outlive the scenes, so values from
        // an earlier test would otherwise show up in this one.
        WumbleUpdateScene::s_cardList.clear();
        WumbleCardListScrollView::s_percentVertical = 0;
        WumbleMainScene::resetScanState();
    }

    void TearDown() override {
        // Outstanding work is finished while the director and the host are still in place.
        settle();
        engine::Director::getInstance()->end();
        // end() is followed by one frame so that the director can carry out the shutdown.
        engine::Director::getInstance()->runFrames(1);
        // Waits again because the shutdown may have started or left work, and no job should still
        // be running when the host is taken away.
        net::WorkerThreads::waitUntilIdle();
        host::installHost(nullptr);
        engine::FileUtils::getInstance()->setSearchPaths(m_searchPaths);
    }

    // One round waits for the host, then for the workers, then runs a frame. A frame can start new
    // host calls or jobs, so a chain such as request, download and display takes several rounds.
    // The number of rounds is fixed and does not depend on whether work is left, so a longer chain
    // needs a larger value.
    void settle(int frames = 10) {
        auto* director = engine::Director::getInstance();
        for (int i = 0; i < frames; ++i) {
            m_host->waitIdle();
            net::WorkerThreads::waitUntilIdle();
            director->mainLoop();
        }
    }
    template <typename SceneType>
    SceneType* show(SceneType* scene) {
        EXPECT_NE(scene, nullptr);
        engine::Director::getInstance()->runWithScene(scene);
        settle(2);
        return scene;
    }
    // A tap with press feedback: the click comes once the button has shrunk back.
    void tap(const engine::Node* node) {
        // A null node leaves tap only, and the test itself carries on.
        ASSERT_NE(node, nullptr);
        engine::Director::getInstance()->getTouchDispatcher()->tapNode(node);
        engine::Director::getInstance()->advance(0.3);
        settle(2);
    }
    template <typename SceneType>
    SceneType* running() const {
        // Gives null when the running scene is of another type, so the result also tells whether a
        // change of scene took place.
        return dynamic_cast<SceneType*>(engine::Director::getInstance()->getRunningScene());
    }
    size_t hostCalls(const std::string& method) const { return m_host->callsTo(method).size(); }

    // a file on the device recorded under the id
    static DataFileInfo recordFile(const std::string& fileId, const std::string& fileName,
                                   const std::string& sourceUrl) {
        std::ifstream picture(std::string(assetgen::kAppAssetsDir) + "DefaultHead.png",
                              std::ios::binary);
        // A real picture is copied so that the file can be loaded as an image. The stream is a
        // temporary and closes at the end of this statement, so the bytes are written before the
        // row is inserted.
        std::ofstream(fullFilePath(fileName), std::ios::binary) << picture.rdbuf();
        DataFileInfo file;
        file.fileId = fileId;
        file.sourceUrl = sourceUrl;
        file.fileName = fileName;
        // A fixed text and not the hash of the copied bytes.
        file.fileMd5 = "md5";
        EXPECT_TRUE(DataTableFile::instance()->insert(file));
        return file;
    }
    static void cards(const std::string& group, int count, const std::string& coverPrefix = "") {
        // Creates the group's entry even for a count of 0, and a second call for the same group
        // appends to it with ids that start from 0 again.
        auto& list = WumbleUpdateScene::s_cardList[group];
        for (int i = 0; i < count; ++i) {
            DataCardInfo card;
            card.id = group + std::to_string(i);
            card.batchId = group;
            // The numbers start at 1000 in every group, so cards of two groups share them.
            card.rfid = 1000 + i;
            // The prefix "cover" gives "cover0.png", "cover1.png" and so on. Without a prefix the
            // card has no cover address.
            card.coverFileUrl = coverPrefix.empty() ? "" : coverPrefix + std::to_string(i) + ".png";
            list.emplace_back(card, DataFileInfo());
        }
    }

    static std::string picture() {
        std::ifstream file(std::string(assetgen::kAppAssetsDir) + "DefaultHead.png",
                           std::ios::binary);
        // The empty braces are the end-of-stream iterator, so the whole file is read byte for
        // byte.
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // Constructed with the fixture, so it is there before SetUp runs and lasts until after
    // TearDown.
    testsupport::FakeAppRoutes m_routes;
    // The fixture keeps its own share, so the host object stays alive after TearDown has
    // uninstalled it.
    std::shared_ptr<host::TestHost> m_host;
    std::vector<std::string> m_searchPaths;
};

}  // namespace cardgametest
