// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "HomeFixture.h"
#include "app/PersonalCenter.h"
#include "assetgen/AssetPaths.h"
#include "cardgame/WumbleUpdateScene.h"
#include "engine/textures/SpriteFrameCache.h"
#include "home/MainScene.h"
#include "store/DataUserInfo.h"
#include "support/FakeAppRoutes.h"

namespace hometest {

// What the home menu asks of the personal centre, recorded.
class FakePersonalCenter : public PersonalCenter {
public:
    static FakePersonalCenter* create() {
        auto* center = new FakePersonalCenter();
        return engine::finishCreate(center, center->init());
    }

    void show() override { ++shows; }
    void hide() override {
        if (closeCallBack) {
            closeCallBack();
        }
    }
    void refreshPersonalHead(const std::string& fileName) override { heads.push_back(fileName); }
    void setCloseCallBack(std::function<void()> callback) override {
        closeCallBack = std::move(callback);
    }

    int shows = 0;
    std::vector<std::string> heads;
    std::function<void()> closeCallBack;
};

// The home menu on the app's generated artwork, a signed-in user, and a recording
// personal centre.
class MenuTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setSearchPaths({files->getWritablePath(), assetgen::kAppAssetsDir});
        m_routes.personalCenter = [this]() -> PersonalCenter* {
            m_center = FakePersonalCenter::create();
            return m_center;
        };
        m_user = DataUserInfo("u-1", "小明", "13800138000", 1, "", "head-1", kToken,
                              DataUserInfo::Phone, true);
        ASSERT_TRUE(DataTableUser::instance()->insert(m_user));
    }

    void TearDown() override {
        // a module left other than by its "back" keeps its loading sheet
        m_director->end();
        for (int i = 0; i < MainScene::kIconCount; ++i) {
            const std::string dir = MainScene::moduleDirectory(i);
            if (!dir.empty()) {
                engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile("Web/" + dir +
                                                                                    ".plist");
            }
        }
        // and the update scene the card game's sheets, for the game that follows it
        for (const char* sheet : {WumbleUpdateScene::kSheet, WumbleUpdateScene::kGameSheet}) {
            engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(sheet);
        }
        HomeTest::TearDown();
    }

    // Director::end lets the view go with the scenes.
    MainScene* openMenu() {
        if (m_director->getOpenGLView() == nullptr) {
            m_director->setOpenGLView(engine::GLView::createWithFrameSize("test", {960, 640}));
            m_director->getOpenGLView()->setDesignResolutionSize(
                480, 320, engine::ResolutionPolicy::NoBorder);
        }
        MainScene* menu = MainScene::create();
        if (menu == nullptr) {
            return nullptr;
        }
        m_director->runWithScene(menu);
        m_director->runFrames(1);
        return menu;
    }

    // A tap with its press feedback played out, and the scene change it asked for made.
    void tap(const engine::Node* node) {
        m_director->getTouchDispatcher()->tapNode(node);
        m_director->advance(0.3);
    }

    template <typename T>
    T* running() const {
        return dynamic_cast<T*>(m_director->getRunningScene());
    }

    // The head picture's file, downloaded and recorded.
    DataFileInfo recordHead(const std::string& fileId, const std::string& picture) {
        DataFileInfo file;
        file.fileId = fileId;
        file.sourceUrl = "http://files.test/heads/" + fileId + ".png";
        file.fileName = fileId + ".png";
        file.fileMd5 = "0123456789abcdef0123456789abcdef";
        std::ifstream in(std::string(assetgen::kAppAssetsDir) + picture, std::ios::binary);
        std::ofstream(engine::FileUtils::getInstance()->getWritablePath() + file.fileName,
                      std::ios::binary)
            << in.rdbuf();
        EXPECT_TRUE(DataTableFile::instance()->insert(file));
        return file;
    }

    DataUserInfo m_user;
    testsupport::FakeAppRoutes m_routes;
    FakePersonalCenter* m_center = nullptr;
};

}  // namespace hometest
