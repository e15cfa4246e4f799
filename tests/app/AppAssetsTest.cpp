/*
 * Checks the built asset directory against the names the app uses: single files, sprite frames and
 * the loading animations of the web modules. The fixture makes that directory the one search path
 * and starts with an empty frame cache, so a name is found only if the build made it. Catalogues
 * load and unload their own sheets through that shared cache, and frames looked up there are
 * measured against the texture picture on disk.
 */
#include <fstream>
#include <sstream>

#include "AppFixture.h"
#include "TexturePackerCatalogues.h"
#include "assetgen/AssetPaths.h"
#include "engine/core/FileUtils.h"
#include "engine/textures/ImageSize.h"
#include "engine/textures/SpriteFrame.h"
#include "engine/textures/SpriteFrameCache.h"

namespace apptest {
namespace {

// Every file the scenes and the start-up name by its own path.
const char* const kAssetFiles[] = {
    "BackgroundImage.png",
    "Cloud.png",
    "Back.png",
    "Empty.png",
    "DefaultHead.png",
    "Wumble/LoadCard.png",
    "Wumble/WumbleMain.plist",
    "Wumble/WumbleMain.png",
    "Wumble/WumbleUpdate.plist",
    "Wumble/WumbleUpdate.png",
    "Login.plist",
    "Main.plist",
    "Dialog.plist",
    "UserHead.vert",
    "UserHead.frag",
    "fonts/HuaKangFangYuanTIW7-GB_0.ttf",
    "audio/scan.mp3",
    "audio/offlineTips.mp3",
};

// Every sprite frame the scenes draw, scene by scene.
const char* const kSceneFrames[] = {
    // card game home
    "wumble_home_animal.png",
    "wumble_home_abc.png",
    "wumble_home_sky.png",
    "wumble_home_earth.png",
    "wumble_home_history.png",
    "wumble_home_chinese.png",
    "wumble_home_bj.png",
    "MainUserHeadBackground.png",
    "wumble_home_pic_logo.png",
    "wumble_home_icon_blueteeth_yes.png",
    "wumble_home_icon_blueteeth_no.png",
    "wumble_home_pic_product.png",
    "wumble_home_icon_nfc_on.png",
    "wumble_home_icon_nfc_off.png",
    // update scene
    "wumble_update_background.png",
    // card list
    "guess_card_list_bg_animal.png",
    "guess_card_group_icon_animal.png",
    "guess_card_list_bg_ABC.png",
    "guess_card_group_icon_ABC.png",
    "guess_card_list_bg_astronomy.png",
    "guess_card_group_icon_astronomy.png",
    "guess_card_list_bg_earth.png",
    "guess_card_group_icon_earth.png",
    "guess_card_list_bg_historyChronology.png",
    "guess_card_group_icon_historyChronology.png",
    "guess_card_list_bg_worldHistory.png",
    "guess_card_group_icon_worldHistory.png",
    "guess_card_list_back.png",
    // reader pairing
    "wumble_back.png",
    "wumble_bluesearch_pic_background.png",
    "wumble_bluesearch_pic_blue.png",
    "wumble_bluesearch_pic_fontbj.png",
    // sign-in
    "LoginWechat.png",
    "LoginSina.png",
    "LoginPhone.png",
    "LoginBorder.png",
    "LoginButton.png",
    "LoginEyeClose.png",
    "LoginEyeOpen.png",
    // personal centre
    "PersonalCenterBackground.png",
    "SaveButton.png",
    "PersonalHeadBackground.png",
    "PersonalHeadBorder.png",
    "TexteditBackground.png",
    "RedioButtonNormal.png",
    "SettingsContentBackground.png",
    "ListSpaceLine.png",
    "LoginByPhone.png",
    "LoginByWeChat.png",
    "LoginByXinlang.png",
    "RedioButtonSelectedBlue.png",
    "RedioButtonSelectedOrange.png",
    // home menu
    "MainIcoAnimalEncyclopedia.png",
    "MainIcoRhythmGame.png",
    "MainIcoZorple.png",
    "MainIcoPiano.png",
    "MainIcoEarth.png",
    "MainIcoAstronomy.png",
    "MainIcoChineseHistory.png",
    "MainIcoHistoryOfTheWorld.png",
    "MainIcoFamousPainting.png",
    "MainIcoMonth.png",
    "MainIcoABC.png",
    "MainIcoWumble.png",
    "MainSetting.png",
    "MainMessage.png",
    "MainNewMessage.png",
    "MainNotice.png",
    // settings
    "SettingBackground.png",
    "ConfirmButton.png",
    "SwichNormal.png",
    "SwichEnabled.png",
};

// Each name stands for a sheet "Web/<name>.plist" with the frames Frame_1.png to Frame_25.png.
const char* const kWebModules[] = {
    "Web_Animal",    "Web_ABC",          "Web_Astronomy",
    "Web_Earth",     "Web_WorldHistory", "Web_HistoryChronology",
    "Web_Paintings", "Web_Calendar",     "Web_Api",
};

// Binary mode keeps the bytes as they are, which the font signature check needs. A file that
// cannot be opened gives an empty string, so the content checks fail on it.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The file utilities and the frame cache are singletons that outlast a test, so what SetUp()
// changes in them has to be undone in TearDown().
class AppAssetsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        m_searchPaths = files()->getSearchPaths();
        // This replaces the whole list, so a file of the same name in another directory cannot
        // hide one missing here.
        files()->setSearchPaths({assetgen::kAppAssetsDir});
        // Frames left by earlier code would make a lookup succeed without the sheet under test.
        cache()->removeSpriteFrames();
    }
    void TearDown() override {
        // The cleanup runs in reverse order of SetUp(), before the base class ends the director.
        cache()->removeSpriteFrames();
        files()->setSearchPaths(m_searchPaths);
        AppTest::TearDown();
    }

    static engine::FileUtils* files() { return engine::FileUtils::getInstance(); }
    static engine::SpriteFrameCache* cache() { return engine::SpriteFrameCache::getInstance(); }

    // The frame lies inside its texture, which is a picture on disk.
    static void expectInsideItsTexture(const std::string& name) {
        // The ASSERT checks below leave only this helper, not the test that calls it, so a
        // caller's loop goes on and reports every bad name in one run.
        engine::SpriteFrame* frame = cache()->getSpriteFrameByName(name);
        ASSERT_NE(nullptr, frame) << name << " is in no loaded sheet";
        // The frame knows its texture by name only, so the name goes through the search paths. An
        // empty result means the picture was not found.
        const std::string texture = files()->fullPathForFilename(frame->getTextureFile());
        ASSERT_FALSE(texture.empty()) << frame->getTextureFile();
        std::optional<engine::Size> size = engine::readImageSize(texture);
        ASSERT_TRUE(size.has_value()) << texture;
        const engine::Rect& rect = frame->getRect();
        EXPECT_GT(rect.size.width, 0) << name;
        EXPECT_GT(rect.size.height, 0) << name;
        // A frame may touch the edge: one at x 100 with width 50 fits a texture 150 wide, but not
        // one 149 wide.
        EXPECT_LE(rect.origin.x + rect.size.width, size->width) << name;
        EXPECT_LE(rect.origin.y + rect.size.height, size->height) << name;
    }

    // The search paths from before the test, put back by TearDown().
    std::vector<std::string> m_searchPaths;
};

TEST_F(AppAssetsTest, EveryFileTheAppNamesIsMadeByTheBuild) {
    // The check depends on the file's ending, so a new kind of file added to the list gets only
    // the size check in the last branch.
    for (const char* name : kAssetFiles) {
        SCOPED_TRACE(name);
        const std::string path = files()->fullPathForFilename(name);
        ASSERT_FALSE(path.empty());
        const std::string content = readAll(path);
        const std::string file = name;
        if (file.ends_with(".png")) {
            // The size is read from the picture itself, so a file that merely has the right name
            // does not pass.
            std::optional<engine::Size> size = engine::readImageSize(path);
            ASSERT_TRUE(size.has_value());
            EXPECT_GT(size->width, 0);
        } else if (file.ends_with(".vert") || file.ends_with(".frag")) {
            EXPECT_NE(std::string::npos, content.find("void main()"));
        } else if (file.ends_with(".ttf")) {
            // a TrueType font or a collection of them
            EXPECT_TRUE(content.starts_with("ttcf") ||
                        content.starts_with(std::string("\0\1\0\0", 4)));
        } else {
            // The plist and mp3 files end up here. They are not parsed; more than 100 bytes only
            // rules out empty files and tiny stubs.
            EXPECT_GT(content.size(), 100u);
        }
    }
}

TEST_F(AppAssetsTest, EveryFrameOfTheCataloguesAndTheScenesIsInALoadedSheet) {
    // Every sheet is loaded before the first lookup, because the scene list does not say which
    // sheet a frame belongs to.
    for (const Catalogue& catalogue : allCatalogues()) {
        catalogue.add();
    }
    for (const Catalogue& catalogue : allCatalogues()) {
        for (const CatalogueFrame& entry : catalogue.frames) {
            expectInsideItsTexture(*entry.constant);
        }
    }
    for (const char* name : kSceneFrames) {
        expectInsideItsTexture(name);
    }
}

// Rects are compared without regard to their texture, which makes sense only while the frames of
// one catalogue share one sheet.
TEST_F(AppAssetsTest, NoTwoFramesOfASheetOverlap) {
    for (const Catalogue& catalogue : allCatalogues()) {
        SCOPED_TRACE(catalogue.name);
        catalogue.add();
        for (size_t i = 0; i < catalogue.frames.size(); ++i) {
            engine::SpriteFrame* a = cache()->getSpriteFrameByName(*catalogue.frames[i].constant);
            ASSERT_NE(nullptr, a);
            // Starting at i + 1 visits each pair once and never compares a frame with itself: 4
            // frames give 6 pairs.
            for (size_t j = i + 1; j < catalogue.frames.size(); ++j) {
                engine::SpriteFrame* b =
                    cache()->getSpriteFrameByName(*catalogue.frames[j].constant);
                ASSERT_NE(nullptr, b);
                const engine::Rect& r = a->getRect();
                const engine::Rect& s = b->getRect();
                // Two rects are apart when one ends at or before the start of the other on either
                // axis. Spans 0 to 50 and 50 to 80 only touch, as 0 + 50 <= 50, and pass. If the
                // second starts at 40, both x tests fail and the y tests decide.
                const bool apart = r.origin.x + r.size.width <= s.origin.x ||
                                   s.origin.x + s.size.width <= r.origin.x ||
                                   r.origin.y + r.size.height <= s.origin.y ||
                                   s.origin.y + s.size.height <= r.origin.y;
                EXPECT_TRUE(apart)
                    << *catalogue.frames[i].constant << " and " << *catalogue.frames[j].constant;
            }
        }
        // Unloaded before the next round, so a frame name that the next catalogue shares cannot be
        // answered from this one.
        catalogue.remove();
    }
}

TEST_F(AppAssetsTest, FullScreenPicturesAreDrawnForTheDesignSize) {
    for (const Catalogue& catalogue : allCatalogues()) {
        catalogue.add();
    }
    for (const char* name : {"wumble_home_bj.png", "wumble_update_background.png"}) {
        engine::SpriteFrame* frame = cache()->getSpriteFrameByName(name);
        ASSERT_NE(nullptr, frame) << name;
        // This compares the original size the frame reports, not its rect in the sheet.
        EXPECT_EQ(1920, frame->getOriginalSize().width) << name;
        EXPECT_EQ(1080, frame->getOriginalSize().height) << name;
    }
    // This picture is a file of its own and in no sheet, so its size is read from disk.
    std::optional<engine::Size> background =
        engine::readImageSize(files()->fullPathForFilename("BackgroundImage.png"));
    ASSERT_TRUE(background.has_value());
    EXPECT_EQ(1920, background->width);
    EXPECT_EQ(1080, background->height);
}

TEST_F(AppAssetsTest, EveryWebModuleHasItsLoadingAnimation) {
    for (const char* module : kWebModules) {
        SCOPED_TRACE(module);
        const std::string sheet = std::string("Web/") + module + ".plist";
        ASSERT_TRUE(files()->isFileExist(sheet));
        ASSERT_TRUE(cache()->addSpriteFramesWithFile(sheet));
        // The count covers the whole cache, so it is 25 only because SetUp() and the end of the
        // previous round leave the cache empty. A missing or an extra frame fails here.
        EXPECT_EQ(25u, cache()->getSpriteFrameCount());
        for (int n = 1; n <= 25; ++n) {
            // The numbers start at 1 and have no leading zeros: Frame_1.png, not Frame_01.png.
            expectInsideItsTexture("Frame_" + std::to_string(n) + ".png");
        }
        // All modules use the same frame names. A sheet left loaded could answer for the next
        // module and hide a frame missing there.
        cache()->removeSpriteFramesFromFile(sheet);
        EXPECT_EQ(0u, cache()->getSpriteFrameCount());
    }
}

}  // namespace
}  // namespace apptest
