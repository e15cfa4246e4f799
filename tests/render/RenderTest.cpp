/*
 * Draws small scenes off screen through a cairo renderer and checks the resulting pixels. A shared
 * fixture writes solid and two-coloured PNGs to a temporary folder, puts that folder on the search
 * path and starts a new scene. Tests then add nodes to the scene, draw a frame and read back
 * colours at design points or count the pixels that are not black. Nothing reaches the frame until
 * a draw is asked for, so a change to a node needs another draw before its pixels are read. The
 * caches and search paths are shared by the whole process, which is why the fixture empties or
 * restores them after a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../engine/EngineFixture.h"
#include "../engine/TestImages.h"
#include "engine/core/FileUtils.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/CairoRenderer.h"
#include "engine/shaders/ProgramState.h"
#include "engine/shaders/ShaderProgram.h"
#include "engine/textures/Image.h"
#include "engine/textures/SpriteFrame.h"
#include "engine/textures/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"
#include "engine/touch/TouchDispatcher.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "support/TestEnvironment.h"

namespace {

using enginetest::Rgba;

// Pixels are compared as packed numbers, red in the highest byte and alpha in the lowest. Black
// has full alpha because an empty part of the frame is expected to be opaque black, not
// transparent.
constexpr uint32_t kBlack = 0x000000FF;
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kGreen = 0x00FF00FF;
constexpr uint32_t kBlue = 0x0000FFFF;
// The label tests draw Chinese and Latin letters from this one font, so it must be present at this
// path.
constexpr const char* kFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Draws the scene of a 480 x 320 design on a 960 x 640 frame: two pixels a point.
class Rendering : public enginetest::EngineTest {
protected:
    // The base fixture goes first because the director and the scene helper come from it. The
    // pictures are written before a test can name them, and tests then load them by bare file name
    // through the added search path.
    void SetUp() override {
        EngineTest::SetUp();
        // Taken before the temporary folder is added, so that TearDown can put back the list as it
        // was.
        m_searchPaths = engine::FileUtils::getInstance()->getSearchPaths();
        // File names are appended to this path as they are, so it has to end in a separator.
        m_dir = testsupport::makeTempDir("render");
        engine::FileUtils::getInstance()->addSearchPath(m_dir, true);
        enginetest::writeSolidPng(m_dir + "red.png", 40, 40, {255, 0, 0, 255});
        enginetest::writeSolidPng(m_dir + "green.png", 40, 40, {0, 255, 0, 255});
        enginetest::writeSolidPng(m_dir + "white.png", 40, 40, {255, 255, 255, 255});
        // a red frame 10 pixels wide around a green centre
        enginetest::writePng(m_dir + "framed.png", 30, 30, [](int x, int y) {
            const bool edge = x < 10 || x >= 20 || y < 10 || y >= 20;
            return edge ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
        });
        // the left half red, the right half blue: shows which way a picture faces
        enginetest::writePng(m_dir + "halves.png", 40, 20, [](int x, int) {
            return x < 20 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
        });
        m_scene = runNewScene();
    }
    // Tests reuse names such as red.png in different temporary folders, so cached textures and
    // frames must not live on into the next test.
    void TearDown() override {
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
        engine::FileUtils::getInstance()->setSearchPaths(m_searchPaths);
        EngineTest::TearDown();
    }

    // Renders straight through the fixture's own renderer, so no director frame runs and nothing
    // but the test changes the scene between two draws.
    void draw() { m_renderer.drawFrame(*m_scene, *m_director->getOpenGLView()); }

    // The frame's pixel under a design point.
    uint32_t at(float x, float y) const {
        // Design points count up from the bottom left, frame pixels down from the top left. Design
        // (100, 100) becomes pixel (200, 440): 100 * 2 across and (320 - 100) * 2 down. Flooring
        // before the cast keeps a point just off the left or top edge from rounding towards pixel
        // 0.
        const engine::Vec2 p = m_renderer.designToFrame({x, y});
        return m_renderer.pixelAt(static_cast<int>(std::floor(p.x)),
                                  static_cast<int>(std::floor(p.y)));
    }

    // The sprite goes directly into the scene, centred on the given point. The returned pointer
    // lets a test change it before the next draw.
    engine::Sprite* sprite(const std::string& file, float x, float y, int z = 0) {
        engine::Sprite* s = engine::Sprite::create(file);
        s->setPosition(x, y);
        m_scene->addChild(s, z);
        return s;
    }

    // Pixels of the frame, in a design rectangle, that are not black.
    int inkIn(const engine::Rect& box) const {
        // The y axis turns over on the way to the frame, so the box's top left corner gives the
        // smallest pixel row and column, and its bottom right corner the largest.
        const engine::Vec2 a = m_renderer.designToFrame({box.getMinX(), box.getMaxY()});
        const engine::Vec2 b = m_renderer.designToFrame({box.getMaxX(), box.getMinY()});
        int ink = 0;
        // The end row and column are left out. For whole points this counts exactly: a box 40
        // points wide covers 80 columns. With a fractional right or bottom edge, the partly
        // covered pixels there are not counted.
        for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y) {
            for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x) {
                ink += m_renderer.pixelAt(x, y) != kBlack ? 1 : 0;
            }
        }
        return ink;
    }
    int inkInFrame() const { return inkIn({0, 0, 480, 320}); }

    engine::CairoRenderer m_renderer;
    engine::Scene* m_scene = nullptr;
    std::vector<std::string> m_searchPaths;
    std::string m_dir;
};

TEST_F(Rendering, ASpriteShowsItsColourAroundItsPositionAndNothingElseIsDrawn) {
    sprite("red.png", 100, 100);
    draw();
    EXPECT_EQ(engine::Size(960, 640), m_renderer.getFrameSize());
    EXPECT_EQ(kRed, at(100, 100));
    EXPECT_EQ(kRed, at(81, 81));  // 20 points each way: the sprite is centred
    EXPECT_EQ(kBlack, at(79, 100));
    EXPECT_EQ(kBlack, at(100, 121));
    EXPECT_EQ(kBlack, at(300, 200));
    // two pixels a point: 40 x 40 points of red
    EXPECT_EQ(80 * 80, inkInFrame());
}

// The child's far corner is at 220 + 40 * 2 = 300 across and 200 up, so the probes sit one point
// inside and one point outside its edges.
TEST_F(Rendering, AnchorScaleAndParentsPlaceTheSprite) {
    engine::Node* parent = engine::Node::create();
    parent->setPosition(200, 100);
    parent->setScale(2);
    m_scene->addChild(parent);
    engine::Sprite* s = engine::Sprite::create("green.png");
    s->setAnchorPoint({0, 0});
    s->setPosition(10, 10);  // (220, 120) in the scene, 80 points wide
    parent->addChild(s);
    draw();
    EXPECT_EQ(kGreen, at(221, 121));
    EXPECT_EQ(kGreen, at(299, 199));
    EXPECT_EQ(kBlack, at(219, 150));
    EXPECT_EQ(kBlack, at(301, 150));
}

TEST_F(Rendering, AHiddenNodeAndEverythingInItIsAbsent) {
    engine::Sprite* hidden = sprite("red.png", 100, 100);
    engine::Sprite* inside = engine::Sprite::create("green.png");
    // The child keeps its own visible flag, so its absence below can come only from its parent
    // being hidden.
    hidden->addChild(inside);
    hidden->setVisible(false);
    engine::Sprite* transparent = sprite("red.png", 300, 100);
    transparent->setOpacity(0);
    draw();
    EXPECT_EQ(0, inkInFrame());
    // The sprite with zero opacity stays as it was, so the new ink has to come from the node shown
    // again.
    hidden->setVisible(true);
    draw();
    EXPECT_GT(inkInFrame(), 0);
}

TEST_F(Rendering, HigherZOrderDrawsInFrontAndChildrenOverTheirParent) {
    // Green covers 80 to 120 across and red 90 to 130. At 115 they overlap and the higher order
    // must win; at 125 there is red alone.
    sprite("green.png", 100, 100, 2);
    sprite("red.png", 110, 100, 1);  // added later but behind
    engine::Sprite* parent = sprite("red.png", 300, 100);
    // children centred on the parent's corners: bottom left in front, top right behind
    engine::Sprite* front = engine::Sprite::create("green.png");
    // A child's position counts from its parent's bottom left corner. The parent starts at (280,
    // 80), so this child covers 260 to 300 across and 60 to 100 up, and the other one 300 to 340
    // and 100 to 140.
    front->setPosition(0, 0);
    parent->addChild(front);
    engine::Sprite* back = engine::Sprite::create("white.png");
    back->setPosition(40, 40);
    parent->addChild(back, -1);
    draw();
    EXPECT_EQ(kGreen, at(115, 100));
    EXPECT_EQ(kRed, at(125, 100));
    EXPECT_EQ(kGreen, at(290, 90));        // the child over its parent
    EXPECT_EQ(kRed, at(310, 110));         // the parent over its negative child
    EXPECT_EQ(0xFFFFFFFFu, at(335, 135));  // where the parent is not
}

TEST_F(Rendering, OpacityCascadesAndATintMultipliesTheColour) {
    engine::Node* layer = engine::Node::create();
    // The opacity is set on the layer alone. White at 128 of 255 over black leaves about 128 in
    // each colour channel, and the sprite itself stays at full opacity.
    layer->setOpacity(128);
    m_scene->addChild(layer);
    engine::Sprite* white = engine::Sprite::create("white.png");
    white->setPosition(100, 100);
    layer->addChild(white);
    engine::Sprite* tinted = sprite("white.png", 300, 100);
    tinted->setColor({255, 128, 0});
    draw();
    const uint32_t grey = at(100, 100);
    // Blending and multiplying may round either way, hence the tolerance of 2.
    EXPECT_NEAR(128, int(grey >> 24), 2);
    EXPECT_EQ(grey >> 24, (grey >> 16) & 0xFF);
    const uint32_t orange = at(300, 100);
    EXPECT_EQ(255u, orange >> 24);
    EXPECT_NEAR(128, int((orange >> 16) & 0xFF), 2);
    EXPECT_EQ(0u, (orange >> 8) & 0xFF);
}

TEST_F(Rendering, ANineSliceKeepsItsCornersAndStretchesItsCentre) {
    engine::Scale9Sprite* slice = engine::Scale9Sprite::create("framed.png");
    // The slice covers 100 to 300 across and 100 to 200 up. Its borders should stay 10 points
    // wide, where stretching the whole picture would widen the side borders to about 67 points.
    slice->setContentSize({200, 100});
    slice->setAnchorPoint({0, 0});
    slice->setPosition(100, 100);
    m_scene->addChild(slice);
    engine::Sprite* stretched = sprite("framed.png", 0, 0);
    stretched->setVisible(false);
    draw();
    EXPECT_EQ(kRed, at(105, 105));    // a corner
    EXPECT_EQ(kRed, at(105, 150));    // the left edge
    EXPECT_EQ(kGreen, at(115, 150));  // 15 points in: a plain stretch would still be red
    EXPECT_EQ(kGreen, at(200, 150));
    EXPECT_EQ(kGreen, at(285, 185));
    EXPECT_EQ(kRed, at(295, 195));
    EXPECT_EQ(kBlack, at(301, 150));
}

TEST_F(Rendering, TheRoundMaskCutsTheCornersOff) {
    // Both shaders have an empty body, so the round shape cannot come from what their source
    // computes. Each temporary stream closes at the end of its statement, so the files are
    // complete before the program is created.
    std::ofstream(m_dir + "UserHead.vert") << "void main() {}";
    std::ofstream(m_dir + "UserHead.frag") << "void main() {}";
    engine::Sprite* head = sprite("red.png", 100, 100);
    head->setProgramState(engine::ProgramState::create(
        engine::ShaderProgram::createWithFilenames("UserHead.vert", "UserHead.frag")));
    draw();
    EXPECT_EQ(kRed, at(100, 100));
    // The circle has a radius of 20 points. This probe is 18 from the centre, while (82, 82) is 18
    // away on both axes, about 25 in all, and so falls outside.
    EXPECT_EQ(kRed, at(100, 118));  // just inside the circle, at the top
    EXPECT_EQ(kBlack, at(82, 82));  // a corner of the picture
    EXPECT_EQ(kBlack, at(118, 118));
}

TEST_F(Rendering, FlippedAndTurnedPicturesFaceTheRightWay) {
    // the halves picture kept a quarter turn clockwise in a sheet: 20 wide, 40 high there
    enginetest::writePng(m_dir + "sheet.png", 20, 40, [](int, int y) {
        return y < 20 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    });
    // The frame's size is given as it looks upright, 40 x 20, although the sheet stores it as 20 x
    // 40. The size check below confirms that the sprite reports the upright size.
    std::ofstream(m_dir + "sheet.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>frames</key><dict><key>turned.png</key><dict>"
           "<key>frame</key><string>{{0,0},{40,20}}</string><key>offset</key>"
           "<string>{0,0}</string><key>rotated</key><true/><key>sourceSize</key>"
           "<string>{40,20}</string></dict></dict><key>metadata</key><dict>"
           "<key>textureFileName</key><string>sheet.png</string></dict></dict></plist>\n";
    ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist"));
    engine::Sprite* turned = engine::Sprite::createWithSpriteFrameName("turned.png");
    ASSERT_NE(nullptr, turned);
    EXPECT_EQ(engine::Size(40, 20), turned->getContentSize());
    turned->setPosition(100, 100);
    m_scene->addChild(turned);
    // A flipped and a plain copy are drawn together. The plain one proves that the picture has red
    // on its left, so blue there at y = 100 is due to the flip.
    sprite("halves.png", 300, 100)->setFlippedX(true);
    sprite("halves.png", 300, 200);
    draw();
    // turned back: the top of the stored picture is its left side
    EXPECT_EQ(kRed, at(85, 100));
    EXPECT_EQ(kBlue, at(115, 100));
    EXPECT_EQ(kBlue, at(285, 100));
    EXPECT_EQ(kRed, at(315, 100));
    EXPECT_EQ(kRed, at(285, 200));
}

TEST_F(Rendering, ALabelsInkLiesInsideItsBoxAndItsOutlineShows) {
    engine::Label* label = engine::Label::createWithTTF("你好 Wumble", kFont, 30);
    ASSERT_NE(nullptr, label);
    label->setPosition(240, 160);
    label->setTextColor({255, 255, 255, 255});
    m_scene->addChild(label);
    draw();
    const engine::Rect box = label->getBoundingBox();
    const int inside = inkIn(box);
    EXPECT_GT(inside, 400);
    // Equal counts mean that no ink lies outside the box. This works because the label is the one
    // node in the scene.
    EXPECT_EQ(inside, inkInFrame());
    // white letters: the brightest pixel is white
    bool white = false;
    // Steps of half a point visit neighbouring pixels. The search is for one fully covered pixel,
    // since smoothed letter edges are darker than white.
    for (float x = box.getMinX(); x < box.getMaxX() && !white; x += 0.5f) {
        for (float y = box.getMinY(); y < box.getMaxY() && !white; y += 0.5f) {
            white = at(x, y) == 0xFFFFFFFFu;
        }
    }
    EXPECT_TRUE(white);

    label->enableOutline({198, 114, 12, 255}, 2);
    draw();
    // The box is read again because an outline may enlarge it; the old one could leave outline
    // pixels uncounted.
    const engine::Rect outlined = label->getBoundingBox();
    EXPECT_EQ(inkIn(outlined), inkInFrame());
    bool outline = false;
    for (float x = outlined.getMinX(); x < outlined.getMaxX() && !outline; x += 0.5f) {
        for (float y = outlined.getMinY(); y < outlined.getMaxY() && !outline; y += 0.5f) {
            // This is the outline colour in packed form: 198, 114 and 12 are C6, 72 and 0C.
            outline = at(x, y) == 0xC6720CFFu;
        }
    }
    EXPECT_TRUE(outline);
}

TEST_F(Rendering, ShapesDrawInTheirColourAndAScrollViewShowsOnlyItsWindow) {
    engine::DrawNode* shapes = engine::DrawNode::create(2);
    // Shapes take colour channels from 0 to 1, unlike the tints and text colours above, which go
    // up to 255.
    shapes->drawSolidRect({10, 10}, {60, 40}, {0, 0, 1, 1});
    shapes->drawLine({10, 100}, {100, 100}, {0, 1, 0, 1});
    m_scene->addChild(shapes);

    engine::ScrollView* view = engine::ScrollView::create();
    view->setContentSize({100, 50});
    // The window is 50 points high and the content 200, and it starts at the top. Content heights
    // 150 to 200 are then visible, so the sprite at 180 appears centred at 100 + 30 = 130. After
    // the jump to the bottom heights 0 to 50 are visible, and the sprite at 20 appears at 120.
    view->setInnerContainerSize({100, 200});
    view->setPosition(300, 100);
    m_scene->addChild(view);
    engine::Sprite* top = engine::Sprite::create("red.png");
    top->setPosition(50, 180);  // near the top of the inner container: shown
    view->addChild(top);
    engine::Sprite* below = engine::Sprite::create("green.png");
    below->setPosition(50, 20);  // at its bottom: scrolled out of the window
    view->addChild(below);
    draw();
    EXPECT_EQ(kBlue, at(35, 25));
    EXPECT_EQ(kBlack, at(61, 25));
    EXPECT_EQ(kGreen, at(50, 100));
    EXPECT_EQ(kBlack, at(50, 102));
    EXPECT_EQ(kRed, at(350, 140));
    EXPECT_EQ(0, inkIn({300, 0, 100, 99}));  // nothing below the window
    view->jumpToBottom();
    draw();
    EXPECT_EQ(kGreen, at(350, 120));
}

TEST_F(Rendering, AButtonShowsItsPressedPictureAndStretchesAsANineSlice) {
    engine::Button* button = engine::Button::create("red.png", "green.png");
    button->setPosition(100, 100);
    m_scene->addChild(button);
    // a frame button stretched to 200 x 60, its caps kept
    std::ofstream(m_dir + "ui.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>frames</key><dict><key>framed_button.png</key><dict>"
           "<key>frame</key><string>{{0,0},{30,30}}</string><key>offset</key>"
           "<string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key>"
           "<string>{30,30}</string></dict></dict><key>metadata</key><dict>"
           "<key>textureFileName</key><string>framed.png</string></dict></dict></plist>\n";
    // The frames must be loaded before the next button is created, because with the PLIST type its
    // picture name refers to a sprite frame, not to a file.
    ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("ui.plist"));
    engine::Button* wide =
        engine::Button::create("framed_button.png", "", "", engine::TextureResType::PLIST);
    ASSERT_NE(nullptr, wide);
    EXPECT_EQ(engine::Size(30, 30), wide->getContentSize());
    wide->setScale9Enabled(true);
    // The button covers 200 to 400 across. With 10 point caps the centre runs from 210 to 390, so
    // the probes at 205 and 395 hit the caps, and those at 215 and 385 the centre.
    wide->setContentSize({200, 60});
    wide->setPosition(300, 200);
    m_scene->addChild(wide);

    draw();
    EXPECT_EQ(kRed, at(100, 100));
    EXPECT_EQ(kRed, at(205, 200));    // the left cap
    EXPECT_EQ(kGreen, at(215, 200));  // the centre begins 10 points in
    EXPECT_EQ(kGreen, at(385, 200));
    EXPECT_EQ(kRed, at(395, 200));
    // The pressed picture belongs to a touch that is still down, so the frame is drawn and checked
    // before the touch ends.
    m_director->getTouchDispatcher()->touchBegan(0, {100, 100});
    draw();
    EXPECT_EQ(kGreen, at(100, 100));
    m_director->getTouchDispatcher()->touchEnded(0, {100, 100});
}

TEST_F(Rendering, TheDirectorDrawsEachFrameAndWritesTheLastAsPng) {
    EXPECT_FALSE(m_director->snapshot(m_dir + "none.png"));  // drawing is off
    m_director->setRenderer(std::make_unique<engine::CairoRenderer>());
    sprite("red.png", 100, 100);
    m_director->runFrames(1);
    // The cast holds because a CairoRenderer was handed to the director just above. The pointer
    // must not be used once the renderer is replaced below.
    auto* drawn = static_cast<engine::CairoRenderer*>(m_director->getRenderer());
    // Here the frame pixel is given directly: design (100, 100) lies 440 rows down from the top.
    EXPECT_EQ(kRed, drawn->pixelAt(200, 440));
    ASSERT_TRUE(m_director->snapshot(m_dir + "frame.png"));
    m_director->setRenderer(nullptr);

    std::optional<engine::Image> png = engine::Image::decodeFile(m_dir + "frame.png");
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(960, png->width);
    EXPECT_EQ(640, png->height);
    EXPECT_EQ(kRed, png->straightRgbaAt(200, 440));
    EXPECT_EQ(kBlack, png->straightRgbaAt(600, 100));
}

// What a frame shows after a node that cairo cannot draw as asked: the rest of the frame and
// the next frames draw.
TEST_F(Rendering, ALabelWiderThanAnyPictureShowsItsStartAndSpoilsNothingDrawnAfterIt) {
    // The letter takes three bytes in UTF-8, so cutting the string at multiples of three never
    // splits one.
    std::string wide;
    for (int i = 0; i < 3000; ++i) {
        wide += "宽";
    }
    struct Case {
        size_t letters;
        float scale;
        int outline;
    };
    // 700 letters of 24 points are 33,600 pixels on this frame, past cairo's 32,767
    for (const Case& c : {Case{1, 1, 0}, Case{700, 1, 0}, Case{700, 2.5f, 2}, Case{3000, 1, 0},
                          Case{3000, 0.5f, 1}}) {
        SCOPED_TRACE(std::to_string(c.letters) + " letters at " + std::to_string(c.scale));
        m_scene->removeAllChildren();
        engine::Label* label =
            engine::Label::createWithTTF(wide.substr(0, c.letters * 3), kFont, 24);
        ASSERT_NE(nullptr, label);
        // Anchored at its left edge, the label grows to the right only, so its start stays at x =
        // 10 whatever its length.
        label->setAnchorPoint({0, 0.5f});
        label->setPosition(10, 200);
        label->setScale(c.scale);
        if (c.outline > 0) {
            label->enableOutline({198, 114, 12, 255}, c.outline);
        }
        m_scene->addChild(label);
        // The higher z order draws this sprite after the label, so it would go missing if the
        // label left the renderer unable to draw.
        sprite("red.png", 400, 60, 1);
        // The second frame shows whether drawing the label left anything behind that harms a later
        // frame.
        for (int frame = 0; frame < 2; ++frame) {
            draw();
            EXPECT_EQ(kRed, at(400, 60)) << "frame " << frame;
            // the first letters show where the label starts
            EXPECT_GT(inkIn({10, 185, 60, 30}), 50) << "frame " << frame;
        }
        // Going back to a single letter on the same label tests the change from a width too large
        // to draw to an ordinary one.
        label->setString(wide.substr(0, 3));
        draw();
        EXPECT_EQ(kRed, at(400, 60));
    }
}

TEST_F(Rendering, PicturesOfImpossibleNumbersDrawNothingAndSpoilNothingDrawnAfterThem) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        engine::Rect rect;
        bool rotated;
        engine::Vec2 offset;
        engine::Size original;
        float scale;
    };
    // Each row has one odd value or area and is otherwise an ordinary frame of green.png, which is
    // 40 x 40. The area at 30 with a size of 30 would reach to 60. The last scale is not zero, yet
    // its square is too small for a float to hold.
    const Case cases[] = {
        {"no width", {0, 0, nan, 20}, false, {}, {20, 20}, 1},
        {"rotated 1e9", {0, 0, 1e9f, 1e9f}, true, {}, {20, 20}, 1},
        {"past its texture", {30, 30, 30, 30}, true, {}, {30, 30}, 1},
        {"an infinite offset", {0, 0, 20, 20}, false, {inf, 0}, {20, 20}, 1},
        {"no original size", {0, 0, 20, 20}, false, {}, {nan, 20}, 1},
        {"a node of no scale", {0, 0, 20, 20}, false, {}, {20, 20}, nan},
        {"a node of a vanishing scale", {0, 0, 20, 20}, false, {}, {20, 20}, 1e-30f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_scene->removeAllChildren();
        engine::SpriteFrame* frame =
            engine::SpriteFrame::create("green.png", c.rect, c.rotated, c.offset, c.original);
        engine::Sprite* odd = engine::Sprite::createWithSpriteFrame(frame);
        // Odd numbers must still give a sprite: the cases are about drawing it, not about refusing
        // to create it.
        ASSERT_NE(nullptr, odd);
        odd->setPosition(100, 100);
        odd->setScale(c.scale);
        m_scene->addChild(odd);
        sprite("red.png", 400, 60, 1);
        for (int drawn = 0; drawn < 2; ++drawn) {
            draw();
            EXPECT_EQ(kRed, at(400, 60));
            // The count allows for the red sprite alone, 40 x 40 points at four pixels a square
            // point, so a single stray pixel from the odd sprite fails the test.
            EXPECT_EQ(40 * 40 * 4, inkInFrame());
        }
    }
}

}  // namespace
