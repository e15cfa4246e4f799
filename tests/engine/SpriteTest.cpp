/*
 * Checks what sprites and buttons take from image files: size, resolved path, and the result for a
 * file that is missing or is no image. The fixture writes its files into a temporary directory and
 * adds that to the search paths, so bare names resolve there. The search paths live in a shared
 * FileUtils, so they are saved first and put back afterwards.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "TestImages.h"
#include "engine/core/FileUtils.h"
#include "engine/nodes/Sprite.h"
#include "engine/textures/ImageSize.h"
#include "engine/touch/TouchDispatcher.h"
#include "engine/ui/Button.h"
#include "support/TestEnvironment.h"

namespace {

void writePicture(const std::string& path, uint32_t width, uint32_t height) {
    // a whole picture: sprites decode what they show
    enginetest::writeSolidPng(path, static_cast<int>(width), static_cast<int>(height),
                              {200, 40, 40, 255});
}

class Images : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_searchPaths = engine::FileUtils::getInstance()->getSearchPaths();
        // File names are appended directly, so the returned directory has to end in a separator.
        m_dir = testsupport::makeTempDir("images");
        engine::FileUtils::getInstance()->addSearchPath(m_dir);
        writePicture(m_dir + "wide.png", 300, 120);
        // The size differs from wide.png, so a button that measured its pressed image would not
        // come out at 300 x 120.
        writePicture(m_dir + "pressed.png", 310, 130);
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // test reads it.
        std::ofstream(m_dir + "notes.txt") << "not an image";
    }
    void TearDown() override {
        engine::FileUtils::getInstance()->setSearchPaths(m_searchPaths);
        EngineTest::TearDown();
    }

    std::vector<std::string> m_searchPaths;
    std::string m_dir;
};

TEST_F(Images, ImageSizesComeFromThePngHeader) {
    EXPECT_EQ(engine::Size(300, 120), engine::readImageSize(m_dir + "wide.png"));
    // An unreadable size is an empty optional, for a file of the wrong kind as for a missing one.
    EXPECT_FALSE(engine::readImageSize(m_dir + "notes.txt").has_value());
    EXPECT_FALSE(engine::readImageSize(m_dir + "missing.png").has_value());
}

TEST_F(Images, ASpriteTakesItsImageSizeAndIsNullWithoutItsFile) {
    engine::Sprite* sprite = engine::Sprite::create("wide.png");
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(engine::Size(300, 120), sprite->getContentSize());
    EXPECT_EQ(m_dir + "wide.png", sprite->getFilePath());
    EXPECT_EQ(engine::Vec2(0.5f, 0.5f), sprite->getAnchorPoint());
    EXPECT_EQ(nullptr, engine::Sprite::create("missing.png"));
    // a file we cannot measure still shows, at no size
    engine::Sprite* unknown = engine::Sprite::create("notes.txt");
    ASSERT_NE(nullptr, unknown);
    EXPECT_EQ(engine::Size(), unknown->getContentSize());
}

TEST_F(Images, AButtonShowsItsPressedImageWhileTheFingerIsDown) {
    EXPECT_EQ(nullptr, engine::Button::create("missing.png"));
    engine::Button* button = engine::Button::create("wide.png", "pressed.png");
    ASSERT_NE(nullptr, button);
    EXPECT_EQ(engine::Size(300, 120), button->getContentSize());
    button->setPosition(240, 160);
    runNewScene()->addChild(button);
    auto* touches = m_director->getTouchDispatcher();
    touches->touchBegan(0, {240, 160});
    // Paths are compared in full, although the button was created from bare names.
    EXPECT_EQ(m_dir + "pressed.png", button->getShownImage());
    touches->touchEnded(0, {240, 160});
    EXPECT_EQ(m_dir + "wide.png", button->getShownImage());
}

}  // namespace
