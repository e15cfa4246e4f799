#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestImages.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Ref.h"
#include "engine/textures/TextureCache.h"

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The files with an asset source in place: a folder on the disk that must not be read for
// assets (the resource root and a relative search path below it), the writable folder, and
// a source that knows two assets.
class AssetSource : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = fs::temp_directory_path() /
                 ("wumble-asset-source-" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        writeFile(m_root / "disk" / "Login.plist", "from the disk");
        writeFile(m_root / "disk" / "shader" / "UserHead.frag", "from the disk");
        writeFile(m_root / "disk" / "OnlyOnDisk.png", "from the disk");
        writeFile(m_root / "writable" / "download.png", "downloaded");
        auto* files = engine::FileUtils::getInstance();
        m_searchPaths = files->getSearchPaths();
        m_resourceRoot = files->getResourceRoot();
        files->setResourceRoot((m_root / "disk").string());
        files->setSearchPaths({"shader", (m_root / "writable").string()});
        files->setAssetSource(
            [this](const std::string& name) -> std::optional<std::string> {
                ++m_asked;
                const std::map<std::string, std::string> assets = {
                    {"Login.plist", "from the source"},
                    {"shader/UserHead.frag", "shader from the source"},
                    {"fonts/a b.ttf", std::string("font\0bytes", 10)},
                };
                auto found = assets.find(name);
                if (found == assets.end()) {
                    return std::nullopt;
                }
                return found->second;
            },
            (m_root / "cache").string());
    }
    void TearDown() override {
        auto* files = engine::FileUtils::getInstance();
        files->setAssetSource(nullptr, "");
        files->setSearchPaths(m_searchPaths);
        files->setResourceRoot(m_resourceRoot);
        fs::remove_all(m_root);
    }

    fs::path m_root;
    std::atomic<int> m_asked{0};
    std::vector<std::string> m_searchPaths;
    std::string m_resourceRoot;
};

// Assets come from the source alone (a relative search path too); the writable folder's
// files stay on the disk.
TEST_F(AssetSource, RelativeNamesComeFromTheSourceAndNeverFromTheDisk) {
    auto* files = engine::FileUtils::getInstance();
    EXPECT_EQ("from the source", files->getStringFromFile("Login.plist"));
    EXPECT_EQ("shader from the source", files->getStringFromFile("UserHead.frag"));
    EXPECT_EQ(std::string("font\0bytes", 10), files->getStringFromFile("fonts/a b.ttf"));
    EXPECT_FALSE(files->isFileExist("OnlyOnDisk.png"));
    EXPECT_EQ("downloaded", files->getStringFromFile("download.png"));
    const std::string cached = files->fullPathForFilename("Login.plist");
    EXPECT_EQ(0u, cached.rfind((m_root / "cache").string(), 0)) << cached;
}

// A name is asked for once, found or not; names that could leave the cache are never asked.
TEST_F(AssetSource, EachNameIsAskedOnceAndUnsafeNamesNever) {
    auto* files = engine::FileUtils::getInstance();
    ASSERT_TRUE(files->isFileExist("Login.plist"));
    EXPECT_FALSE(files->isFileExist("Missing.png"));
    const int asked = m_asked;
    EXPECT_GT(asked, 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(files->isFileExist("Login.plist"));
        EXPECT_FALSE(files->isFileExist("Missing.png"));
    }
    EXPECT_EQ(asked, m_asked) << "found and missing assets are both remembered";
    const int beforeUnsafe = m_asked;
    for (const char* name : {"../Login.plist", "shader/../../x", "./Login.plist", "a//b"}) {
        EXPECT_EQ("", files->fullPathForFilename(name)) << name;
    }
    // "shader/<name>" is a candidate, but no candidate of an unsafe name reaches the source
    EXPECT_EQ(beforeUnsafe, m_asked);
}

// Threads looking the same asset up at once all get the whole file.
TEST_F(AssetSource, ThreadsLookingUpAtOnceGetWholeFiles) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            if (engine::FileUtils::getInstance()->getStringFromFile("Login.plist") !=
                "from the source") {
                ++wrong;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(0, wrong);
}

// Without a source the disk serves again, and the cache is gone.
TEST_F(AssetSource, WithoutASourceTheDiskServesAgain) {
    auto* files = engine::FileUtils::getInstance();
    ASSERT_EQ("from the source", files->getStringFromFile("Login.plist"));
    files->setAssetSource(nullptr, "");
    EXPECT_FALSE(files->hasAssetSource());
    EXPECT_EQ("from the disk", files->getStringFromFile("Login.plist"));
    EXPECT_TRUE(files->isFileExist("OnlyOnDisk.png"));
    EXPECT_FALSE(fs::exists(m_root / "cache"));
}

// The app's own pictures come through the source into a folder of the writable one, but
// they are shipped pictures: a sheet wider than a fetched cover may be still decodes, while
// the same picture downloaded into the writable folder is refused.
TEST(AssetSourcePictures, ThePicturesTheSourceGivesKeepTheShippedLimits) {
    const fs::path root = fs::temp_directory_path() /
                          ("wumble-asset-pictures-" +
                           std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(root);
    fs::create_directories(root / "writable");
    const auto colour = [](int, int) { return enginetest::Rgba{10, 20, 30, 255}; };
    const fs::path sheetFile = root / "sheet.png";
    ASSERT_TRUE(enginetest::writePng(sheetFile.string(), 2100, 8, colour));
    ASSERT_TRUE(enginetest::writePng((root / "writable" / "cover.png").string(), 2100, 8, colour));
    std::ifstream in(sheetFile, std::ios::binary);
    const std::string sheet((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    auto* files = engine::FileUtils::getInstance();
    const std::vector<std::string> searchPaths = files->getSearchPaths();
    const std::string writable = files->getWritablePath();
    files->setWritablePath((root / "writable").string());
    files->setSearchPaths({(root / "writable").string()});
    files->setAssetSource(
        [&](const std::string& name) -> std::optional<std::string> {
            return name == "Wumble/Sheet.png" ? std::optional<std::string>(sheet) : std::nullopt;
        },
        (root / "writable" / "asset-cache").string());
    auto* textures = engine::TextureCache::getInstance();
    const engine::Texture2D* shipped = textures->addImage("Wumble/Sheet.png");
    const engine::Texture2D* fetched = textures->addImage("cover.png");
    EXPECT_TRUE(files->isAssetSourceFile(files->fullPathForFilename("Wumble/Sheet.png")));
    EXPECT_FALSE(files->isAssetSourceFile(files->fullPathForFilename("cover.png")));
    textures->removeAllTextures();
    engine::AutoreleasePool::instance().clear();
    files->setAssetSource(nullptr, "");
    files->setSearchPaths(searchPaths);
    files->setWritablePath(writable);
    fs::remove_all(root);
    EXPECT_NE(nullptr, shipped);
    EXPECT_EQ(nullptr, fetched);
}

}  // namespace
