/*
 * Checks how a view fits a design resolution into a window frame and how the director reports and
 * keeps its view. Setting a design size, policy or frame size changes the scale, and from that
 * follow the visible size, the visible origin and the mapping of frame pixels to design points.
 * The plain tests build their own views and finish with the director's end(); the DirectorView
 * tests start from the view the shared fixture has installed.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"

namespace {

using engine::GLView;
using engine::ResolutionPolicy;
using engine::Size;
using engine::Vec2;

// Expected values are written rounded, such as 2.6667 for 1280 / 480, so exact comparison would
// fail.
constexpr float kTolerance = 0.01f;

TEST(GLView, ScalesTheDesignResolutionToTheFrameByPolicy) {
    // Two ratios decide each row: frame width over design width and frame height over design
    // height. For 1280x720 on 480x320 they are 2.6667 and 2.25. NoBorder takes the larger for both
    // axes, ShowAll the smaller, and ExactFit keeps one for each axis. With NoBorder, 720 / 2.6667
    // = 270 design points stay visible in height, and the origin is half of what is lost: (320 -
    // 270) / 2 = 25.
    struct {
        Size frame;
        Size design;
        ResolutionPolicy policy;
        float scaleX;
        float scaleY;
        Size visible;
        Vec2 origin;
    } cases[] = {
        // wider than the design: the top and bottom are cut off
        {{1280, 720},
         {480, 320},
         ResolutionPolicy::NoBorder,
         2.6667f,
         2.6667f,
         {480, 270},
         {0, 25}},
        // taller than the design: the sides are cut off
        {{1024, 768},
         {480, 320},
         ResolutionPolicy::NoBorder,
         2.4f,
         2.4f,
         {426.67f, 320},
         {26.67f, 0}},
        {{960, 640}, {480, 320}, ResolutionPolicy::NoBorder, 2, 2, {480, 320}, {0, 0}},
        {{720, 1280},
         {320, 480},
         ResolutionPolicy::NoBorder,
         2.6667f,
         2.6667f,
         {270, 480},
         {25, 0}},
        {{1280, 720}, {480, 320}, ResolutionPolicy::ShowAll, 2.25f, 2.25f, {480, 320}, {0, 0}},
        {{1280, 720}, {480, 320}, ResolutionPolicy::ExactFit, 2.6667f, 2.25f, {480, 320}, {0, 0}},
    };
    for (const auto& c : cases) {
        // The checks share their source lines across rows, so the trace names the row that failed.
        SCOPED_TRACE(testing::Message() << c.frame.width << "x" << c.frame.height << " policy "
                                        << static_cast<int>(c.policy));
        GLView* view = GLView::createWithFrameSize("test", c.frame);
        ASSERT_NE(nullptr, view);
        view->setDesignResolutionSize(c.design.width, c.design.height, c.policy);
        EXPECT_NEAR(c.scaleX, view->getScaleX(), kTolerance);
        EXPECT_NEAR(c.scaleY, view->getScaleY(), kTolerance);
        EXPECT_NEAR(c.visible.width, view->getVisibleSize().width, kTolerance);
        EXPECT_NEAR(c.visible.height, view->getVisibleSize().height, kTolerance);
        EXPECT_NEAR(c.origin.x, view->getVisibleOrigin().x, kTolerance);
        EXPECT_NEAR(c.origin.y, view->getVisibleOrigin().y, kTolerance);
        EXPECT_EQ(c.design, view->getDesignResolutionSize());
    }
    engine::Director::getInstance()->end();
}

TEST(GLView, NewFrameSizeKeepsTheDesignResolutionAndPolicy) {
    GLView* view = GLView::createWithFrameSize("test", {1280, 720});
    view->setDesignResolutionSize(480, 320, ResolutionPolicy::NoBorder);
    // The new frame must trigger a fresh calculation from the stored design size and policy. The
    // ratios are now 720 / 480 = 1.5 and 1280 / 320 = 4, and NoBorder takes the larger.
    view->setFrameSize(720, 1280);
    EXPECT_EQ(Size(480, 320), view->getDesignResolutionSize());
    EXPECT_EQ(ResolutionPolicy::NoBorder, view->getResolutionPolicy());
    EXPECT_NEAR(4.0f, view->getScaleX(), kTolerance);  // 1280 / 320 covers the height
    // 720 / 4 = 180 points remain visible across; the other 300 of the 480 are cut half on each
    // side, hence the origin at 150.
    EXPECT_NEAR(180.0f, view->getVisibleSize().width, kTolerance);
    EXPECT_NEAR(150.0f, view->getVisibleOrigin().x, kTolerance);
    engine::Director::getInstance()->end();
}

TEST(GLView, FramePixelsMapOntoDesignPointsWithTheYAxisTurnedUp) {
    GLView* view = GLView::createWithFrameSize("test", {1280, 720});
    view->setDesignResolutionSize(480, 320, ResolutionPolicy::NoBorder);
    // Frame pixels count down from the top left, design points count up from the bottom left, so y
    // is flipped as well as scaled and shifted.
    const Vec2 topLeft = view->convertFramePointToDesign({0, 0});
    EXPECT_NEAR(0, topLeft.x, kTolerance);
    EXPECT_NEAR(295, topLeft.y, kTolerance);  // the visible top: origin 25 + height 270
    // The middle of the frame is 360 / 2.6667 = 135 points below the visible top, and 295 - 135 =
    // 160 is the middle of the design.
    const Vec2 centre = view->convertFramePointToDesign({640, 360});
    EXPECT_NEAR(240, centre.x, kTolerance);
    EXPECT_NEAR(160, centre.y, kTolerance);
    engine::Director::getInstance()->end();
}

TEST(GLView, NoViewOnAnEmptySurfaceAndTheDefaultFrameSizeOtherwise) {
    // One zero side is enough for creation to be refused.
    EXPECT_EQ(nullptr, GLView::createWithFrameSize("empty", {0, 640}));
    // The default size is static and shared. It is restored right after the view is made and
    // before the assertion, so a failure there cannot leave 800x480 behind.
    const Size before = GLView::getDefaultFrameSize();
    GLView::setDefaultFrameSize({800, 480});
    GLView* view = GLView::create("named");
    GLView::setDefaultFrameSize(before);
    ASSERT_NE(nullptr, view);
    EXPECT_EQ("named", view->getViewName());
    EXPECT_EQ(Size(800, 480), view->getFrameSize());
    // before a design resolution is set it is the frame itself
    EXPECT_EQ(Size(800, 480), view->getDesignResolutionSize());
    EXPECT_FLOAT_EQ(1, view->getScaleX());
    engine::Director::getInstance()->end();
}

using DirectorView = enginetest::EngineTest;

TEST_F(DirectorView, SizesComeFromTheInstalledViewAndNothingWithoutOne) {
    EXPECT_EQ(Size(480, 320), m_director->getWinSize());
    EXPECT_EQ(Size(480, 320), m_director->getVisibleSize());
    // Once end() has dropped the view, the size and origin getters answer with zero values and do
    // not reach through a null view.
    m_director->end();
    EXPECT_EQ(nullptr, m_director->getOpenGLView());
    EXPECT_EQ(Size(), m_director->getWinSize());
    EXPECT_EQ(Size(), m_director->getVisibleSize());
    EXPECT_EQ(Vec2(), m_director->getVisibleOrigin());
}

TEST_F(DirectorView, KeepsItsViewAliveUntilAnotherTakesItsPlace) {
    // A weak pointer adds no reference, so it can watch the view's lifetime without prolonging it.
    engine::WeakPtr<GLView> first(m_director->getOpenGLView());
    m_director->runFrames(1);  // the pool lets the creation's reference go
    ASSERT_NE(nullptr, first.get());
    m_director->setOpenGLView(GLView::createWithFrameSize("second", {100, 100}));
    // After that frame the director held the sole reference, so installing the second view
    // destroys the first at once.
    EXPECT_TRUE(first.expired());
    EXPECT_EQ("second", m_director->getOpenGLView()->getViewName());
}

}  // namespace
