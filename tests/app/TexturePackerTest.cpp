/*
 * Holds the sprite frame catalogues against the generated sheets and against the app's sources.
 * The names in a sheet are read straight from its plist file, without the engine, while the
 * creators are tried through the engine's sprite frame cache. The fixture points the search paths
 * at the generated assets and empties the cache before and after each test, so frame counts start
 * at zero. The last test needs no sheet: it searches the source folders for frame names written
 * out by hand.
 */
#include <plist/plist.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "AppFixture.h"
#include "TexturePackerCatalogues.h"
#include "assetgen/AssetPaths.h"
#include "engine/core/FileUtils.h"
#include "engine/nodes/Sprite.h"
#include "engine/textures/SpriteFrame.h"
#include "engine/textures/SpriteFrameCache.h"

namespace apptest {
namespace {

std::string upperFirst(std::string text) {
    // An empty text has no first character to change and comes back as it is.
    if (!text.empty()) {
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char may hold.
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    }
    return text;
}

// The frame names of a generated sheet, read straight from the file.
std::set<std::string> framesInSheet(const std::string& path) {
    // Opened as binary so that the parser gets the bytes unchanged.
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    plist_t root = nullptr;
    plist_from_memory(text.data(), static_cast<uint32_t>(text.size()), &root);
    std::set<std::string> names;
    // If the file is missing or cannot be parsed, root stays null and the function returns an
    // empty set without an error. The caller has to check for that.
    plist_t frames = root ? plist_dict_get_item(root, "frames") : nullptr;
    if (frames != nullptr && plist_get_node_type(frames) == PLIST_DICT) {
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(frames, &iterator);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(frames, iterator, &key, &value);
            // libplist reports the end of the dictionary by leaving the key null.
            if (key == nullptr) {
                break;
            }
            names.insert(key);
            // The key is a copy that belongs to the caller, while value stays part of the tree and
            // must not be freed here.
            std::free(key);
        }
        std::free(iterator);
    }
    // Frees the whole tree, frames included, so it has to come after the last use of either.
    plist_free(root);
    return names;
}

class TexturePackerTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        m_searchPaths = engine::FileUtils::getInstance()->getSearchPaths();
        engine::FileUtils::getInstance()->setSearchPaths({assetgen::kAppAssetsDir});
        // Other tests may have left frames in the shared cache, and the counts below would include
        // them.
        engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    }
    void TearDown() override {
        engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
        engine::FileUtils::getInstance()->setSearchPaths(m_searchPaths);
        AppTest::TearDown();
    }

    std::vector<std::string> m_searchPaths;
};

// Byte for byte: each constant's text is a frame of its sheet, every frame of the sheet
// has its constant, and the names follow the catalogue's spelling rules.
TEST_F(TexturePackerTest, EveryConstantNamesAFrameOfItsSheetAndEveryFrameHasOne) {
    for (const Catalogue& catalogue : allCatalogues()) {
        SCOPED_TRACE(catalogue.name);
        // The two parts are joined without a separator, so the assets directory has to end with
        // one.
        const std::set<std::string> frames =
            framesInSheet(assetgen::kAppAssetsDir + *catalogue.sheetFile);
        // Stops the test here, since with no frames each constant would fail and bury the real
        // reason.
        ASSERT_FALSE(frames.empty()) << *catalogue.sheetFile;
        std::set<std::string> constants;
        for (const CatalogueFrame& entry : catalogue.frames) {
            SCOPED_TRACE(entry.constantName);
            EXPECT_EQ(entry.frame, *entry.constant);
            EXPECT_EQ(1u, frames.count(*entry.constant)) << "not in the sheet";
            // insert reports false in second if the text was already there, which means two
            // constants share one frame.
            EXPECT_TRUE(constants.insert(*entry.constant).second) << "named twice";
            EXPECT_EQ("create" + upperFirst(entry.constantName) + "Sprite", entry.creatorName);
            // The file name may start in lower or upper case: settingBackground may stand for
            // "settingBackground.png" or "SettingBackground.png", and nothing else.
            EXPECT_TRUE(entry.frame == entry.constantName + ".png" ||
                        entry.frame == upperFirst(entry.constantName) + ".png")
                << entry.frame;
        }
        // The loop above finds constants without a frame; comparing the whole sets also finds
        // frames without a constant.
        EXPECT_EQ(frames, constants);
    }
}

TEST_F(TexturePackerTest, SheetFilesAreTheAppsSheets) {
    // The keys are the class names as the catalogue macro spells them. Comparing whole maps also
    // catches a catalogue that is missing or was added without a line here.
    const std::map<std::string, std::string> expected = {
        {"Login", "Login.plist"},
        {"Main", "Main.plist"},
        {"Dialog", "Dialog.plist"},
        {"WumbleMain", "Wumble/WumbleMain.plist"},
        {"WumbleUpdate", "Wumble/WumbleUpdate.plist"}};
    std::map<std::string, std::string> actual;
    for (const Catalogue& catalogue : allCatalogues()) {
        actual[catalogue.name] = *catalogue.sheetFile;
    }
    EXPECT_EQ(expected, actual);
}

// Every creator answers a sprite of its own frame while the sheet is loaded, and none
// before it is added or after it is removed; adding twice changes nothing.
TEST_F(TexturePackerTest, CreatorsMakeSpritesOfTheirFramesOnlyWhileTheSheetIsLoaded) {
    auto* cache = engine::SpriteFrameCache::getInstance();
    for (const Catalogue& catalogue : allCatalogues()) {
        SCOPED_TRACE(catalogue.name);
        for (const CatalogueFrame& entry : catalogue.frames) {
            // This also holds for the later catalogues, because each round ends with its own sheet
            // removed.
            EXPECT_EQ(nullptr, entry.creator()) << entry.creatorName << " before the sheet";
        }
        catalogue.add();
        catalogue.add();
        // The count equals one catalogue's frames, so the second add made no duplicates and
        // nothing of another sheet is left.
        EXPECT_EQ(catalogue.frames.size(), cache->getSpriteFrameCount());
        for (const CatalogueFrame& entry : catalogue.frames) {
            SCOPED_TRACE(entry.creatorName);
            engine::Sprite* sprite = entry.creator();
            // Leaves the test on null, as the sprite is used through the pointer just below.
            ASSERT_NE(nullptr, sprite);
            engine::SpriteFrame* frame = cache->getSpriteFrameByName(*entry.constant);
            ASSERT_NE(nullptr, frame);
            // Compares the frame objects themselves, because two different frames could have the
            // same size.
            EXPECT_EQ(frame, sprite->getSpriteFrame());
            EXPECT_EQ(frame->getOriginalSize().width, sprite->getContentSize().width);
            EXPECT_EQ(frame->getOriginalSize().height, sprite->getContentSize().height);
        }
        catalogue.remove();
        EXPECT_EQ(0u, cache->getSpriteFrameCount());
        for (const CatalogueFrame& entry : catalogue.frames) {
            EXPECT_EQ(nullptr, entry.creator()) << entry.creatorName << " after the removal";
        }
    }
}

TEST_F(TexturePackerTest, LoginBorderSpriteComesAndGoesWithTheLoginSheet) {
    TexturePacker::Login::addSpriteFramesToCache();
    engine::Sprite* border = TexturePacker::Login::createLoginBorderSprite();
    ASSERT_NE(nullptr, border);
    // The name is written out here, so this line does not depend on the constant being right.
    EXPECT_EQ(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("LoginBorder.png"),
              border->getSpriteFrame());
    // The border made earlier still exists at this point; the removal is expected to stop new
    // sprites only.
    TexturePacker::Login::removeSpriteFramesFromCache();
    EXPECT_EQ(nullptr, TexturePacker::Login::createLoginBorderSprite());
}

// The scenes and the start-up reach the catalogues' frames through the constants and creators
// only: a frame name spelled again in their sources would drift from its sheet unseen.
TEST_F(TexturePackerTest, NoSceneSpellsAFrameThatACatalogueLists) {
    namespace fs = std::filesystem;
    // A macro that the build has to define as the root of the source tree, which must still be
    // there when the test runs.
    const fs::path root = WUMBLE_SOURCE_DIR;
    size_t sources = 0;
    for (const char* folder : {"account", "app", "cardgame", "home", "launch", "webmodule"}) {
        // The directory iterator throws on a folder that does not exist, so a renamed folder is
        // reported here by name first.
        ASSERT_TRUE(fs::is_directory(root / folder)) << folder;
        for (const fs::directory_entry& file : fs::recursive_directory_iterator(root / folder)) {
            const fs::path& path = file.path();
            const std::string name = path.filename().string();
            // Sources whose names begin with TexturePacker are passed over, as the catalogues have
            // to spell the frames somewhere. Of the rest, only .cpp and .h files are read.
            if (!file.is_regular_file() || name.starts_with("TexturePacker") ||
                (path.extension() != ".cpp" && path.extension() != ".h")) {
                continue;
            }
            ++sources;
            std::ifstream in(path, std::ios::binary);
            std::stringstream content;
            content << in.rdbuf();
            const std::string text = content.str();
            for (const Catalogue& catalogue : allCatalogues()) {
                for (const CatalogueFrame& entry : catalogue.frames) {
                    // The quotes are part of the search, so only a complete literal matches:
                    // "Big.png" is not found inside "TooBig.png". A match in a comment counts too,
                    // while a name put together from pieces goes unnoticed.
                    EXPECT_EQ(std::string::npos, text.find('"' + *entry.constant + '"'))
                        << path.lexically_relative(root).string() << " spells " << *entry.constant
                        << ": use TexturePacker::" << catalogue.name << "::" << entry.constantName
                        << " or " << entry.creatorName;
                }
            }
        }
    }
    // If the filter or the folders were wrong and no file was read, the loops would pass without
    // checking anything; this count prevents that.
    EXPECT_GT(sources, 20u);
}

}  // namespace
}  // namespace apptest
