/*
 * Sprite frames are followed here from a sheet on disk to a sprite on the stage. Most tests write
 * a property list into a temporary directory, load it into the sprite frame cache by its bare
 * name, and then look frames up by name or build an animation or a sprite from them. The timed
 * tests set the director's animation interval and run whole frames, so elapsed time is an exact
 * count of steps. Director, file utilities and frame cache are singletons, so what one test
 * changes has to be put back before the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/actions/ActionFloat.h"
#include "engine/actions/Animate.h"
#include "engine/actions/Animation.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/Sequence.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/nodes/Scene.h"
#include "engine/nodes/Sprite.h"
#include "engine/textures/SpriteFrame.h"
#include "engine/textures/SpriteFrameCache.h"
#include "support/SheetWriter.h"
#include "support/TestEnvironment.h"

namespace {

using testsupport::SheetFrame;
using testsupport::writeSheet;

// Holds the singletons and the per-test directory. A view and a running scene are in place before
// each test body, because actions advance only when the director runs frames.
class FrameAnimationTest : public ::testing::Test {
protected:
    // With the temporary directory as the sole search path, a name such as "ui.plist" can only
    // resolve to what the test wrote. Tests append file names straight onto m_dir, so it has to
    // end in a separator.
    void SetUp() override {
        m_director->setOpenGLView(engine::GLView::createWithFrameSize("test", {960, 640}));
        m_scene = engine::Scene::create();
        m_director->runWithScene(m_scene);
        m_dir = testsupport::makeTempDir("frames");
        // Read before the next call replaces the list; in the other order TearDown would restore
        // the temporary directory.
        m_searchPaths = m_files->getSearchPaths();
        m_files->setSearchPaths({m_dir});
    }

    void TearDown() override {
        m_director->end();
        // The cache outlives the fixture. Frames left in it would break later tests that expect a
        // count of zero.
        m_cache->removeSpriteFrames();
        m_files->setSearchPaths(m_searchPaths);
    }

    engine::Director* m_director = engine::Director::getInstance();
    engine::FileUtils* m_files = engine::FileUtils::getInstance();
    engine::SpriteFrameCache* m_cache = engine::SpriteFrameCache::getInstance();
    // A plain pointer that takes no reference: the scene is kept by the director that runs it and
    // must not be used after end().
    engine::Scene* m_scene = nullptr;
    std::string m_dir;
    std::vector<std::string> m_searchPaths;
};

TEST_F(FrameAnimationTest, ASheetAddsItsFramesAndRemovesThemAgain) {
    // The entries give name, rectangle, source size and rotation. For a.png the source size (20 by
    // 10) differs from the rectangle (16 by 8), so a mix-up of the two shows in the checks below.
    writeSheet(m_dir + "ui.plist",
               {{"a.png", "{{2,4},{16,8}}", "{20,10}", false},
                {"b.png", "{{18,4},{8,16}}", "{8,16}", true}},
               "ui_texture.png");
    ASSERT_TRUE(m_cache->addSpriteFramesWithFile("ui.plist"));
    EXPECT_TRUE(m_cache->isSpriteFramesWithFileLoaded("ui.plist"));
    engine::SpriteFrame* a = m_cache->getSpriteFrameByName("a.png");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(engine::Vec2(2, 4), a->getRect().origin);
    EXPECT_EQ(engine::Size(16, 8), a->getRect().size);
    EXPECT_EQ(engine::Size(20, 10), a->getOriginalSize());
    EXPECT_FALSE(a->isRotated());
    EXPECT_EQ("ui_texture.png", a->getTextureFile());
    ASSERT_NE(nullptr, m_cache->getSpriteFrameByName("b.png"));
    EXPECT_TRUE(m_cache->getSpriteFrameByName("b.png")->isRotated());

    // again does no harm
    ASSERT_TRUE(m_cache->addSpriteFramesWithFile("ui.plist"));
    // Loading the same sheet twice still leaves two frames, not four.
    EXPECT_EQ(2u, m_cache->getSpriteFrameCount());

    m_cache->removeSpriteFramesFromFile("ui.plist");
    EXPECT_EQ(nullptr, m_cache->getSpriteFrameByName("a.png"));
    EXPECT_FALSE(m_cache->isSpriteFramesWithFileLoaded("ui.plist"));
    EXPECT_EQ(0u, m_cache->getSpriteFrameCount());
}

TEST_F(FrameAnimationTest, RemovingASheetKeepsAFrameAnotherSheetNowOwns) {
    // Both sheets define shared.png, 4 by 4 in the first and 6 by 6 in the second, so the size
    // tells which sheet's frame the cache holds.
    writeSheet(m_dir + "one.plist",
               {{"shared.png", "{{0,0},{4,4}}"}, {"one.png", "{{4,0},{4,4}}"}});
    writeSheet(m_dir + "two.plist", {{"shared.png", "{{0,0},{6,6}}"}});
    ASSERT_TRUE(m_cache->addSpriteFramesWithFile("one.plist"));
    ASSERT_TRUE(m_cache->addSpriteFramesWithFile("two.plist"));
    // Removal has to go by which sheet a frame came from. Dropping every name listed in one.plist
    // would take the 6 by 6 shared.png as well, though two.plist replaced it.
    m_cache->removeSpriteFramesFromFile("one.plist");
    EXPECT_EQ(nullptr, m_cache->getSpriteFrameByName("one.png"));
    ASSERT_NE(nullptr, m_cache->getSpriteFrameByName("shared.png"));
    EXPECT_EQ(engine::Size(6, 6), m_cache->getSpriteFrameByName("shared.png")->getRect().size);
    // no texture named: the sheet's own name
    EXPECT_EQ("two.png", m_cache->getSpriteFrameByName("shared.png")->getTextureFile());
}

TEST_F(FrameAnimationTest, ReadsTheLaterSheetLayoutToo) {
    // This layout uses textureRect, spriteOffset, spriteSourceSize and textureRotated as keys. The
    // stream is a temporary, so it is flushed and closed at the end of the statement, before the
    // cache reads the file.
    std::ofstream(m_dir + "v3.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
           "<key>frames</key><dict><key>c.png</key><dict>"
           "<key>textureRect</key><string>{{1,2},{3,4}}</string>"
           "<key>spriteOffset</key><string>{1,-1}</string>"
           "<key>spriteSourceSize</key><string>{5,6}</string>"
           "<key>textureRotated</key><true/></dict></dict></dict></plist>";
    ASSERT_TRUE(m_cache->addSpriteFramesWithFile("v3.plist"));
    engine::SpriteFrame* c = m_cache->getSpriteFrameByName("c.png");
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(engine::Vec2(1, 2), c->getRect().origin);
    // The negative y shows that the sign of an offset survives parsing.
    EXPECT_EQ(engine::Vec2(1, -1), c->getOffset());
    EXPECT_EQ(engine::Size(5, 6), c->getOriginalSize());
    EXPECT_TRUE(c->isRotated());
}

TEST_F(FrameAnimationTest, AMissingOrBrokenSheetAddsNothing) {
    EXPECT_FALSE(m_cache->addSpriteFramesWithFile("missing.plist"));
    std::ofstream(m_dir + "broken.plist") << "not a property list";
    EXPECT_FALSE(m_cache->addSpriteFramesWithFile("broken.plist"));
    // A sheet that failed to parse must not be recorded as loaded, even though its file exists.
    EXPECT_FALSE(m_cache->isSpriteFramesWithFileLoaded("broken.plist"));
    EXPECT_EQ(0u, m_cache->getSpriteFrameCount());
}

TEST_F(FrameAnimationTest, AnimateShowsEachFrameForItsTimeAndRepeatForeverStartsOver) {
    writeSheet(m_dir + "anim.plist", {{"f1.png", "{{0,0},{4,4}}", "{4,4}"},
                                      {"f2.png", "{{4,0},{6,6}}", "{6,6}"},
                                      {"f3.png", "{{10,0},{8,8}}", "{8,8}"}});
    ASSERT_TRUE(m_cache->addSpriteFramesWithFile("anim.plist"));
    // The null entry stands for a name the cache could not find. It is skipped, so four entries
    // give three frames, and the duration is 3 * 0.1 = 0.3 s rather than 0.4.
    engine::Animation* animation = engine::Animation::createWithSpriteFrames(
        {m_cache->getSpriteFrameByName("f1.png"), nullptr, m_cache->getSpriteFrameByName("f2.png"),
         m_cache->getSpriteFrameByName("f3.png")},
        0.1f);
    ASSERT_EQ(3u, animation->getFrames().size());
    EXPECT_FLOAT_EQ(0.3f, animation->getDuration());

    engine::Animate* animate = engine::Animate::create(animation);
    engine::RepeatForever* forever = engine::RepeatForever::create(animate);
    engine::Sprite* sprite = engine::Sprite::create();
    m_scene->addChild(sprite);
    // frames are kept by the animation, so the sheet may go while it runs
    m_cache->removeSpriteFrames();
    sprite->runAction(forever);
    // The first frame is current as soon as the action starts, before the director has run any
    // frame.
    EXPECT_EQ(0, animate->getCurrentFrameIndex());

    // At 0.05 s a step, each animation frame lasts two steps and one pass lasts six.
    m_director->setAnimationInterval(0.05);
    struct {
        int frames;  // of 0.05 s
        int index;
        // Counts the pass under way, so it is 1 from the start and not 0.
        unsigned runs;
    } steps[] = {{1, 0, 1}, {1, 1, 1}, {2, 2, 1}, {1, 2, 1},
                 {1, 0, 2}, {3, 1, 2}, {3, 0, 3}, {2, 1, 3}};
    // The steps add up. After 2 steps (0.10 s) the index is 1, after 4 it is 2, and after 6 (0.30
    // s) the second run is back at index 0. A time right on a boundary belongs to the frame that
    // begins there.
    for (const auto& step : steps) {
        m_director->runFrames(step.frames);
        EXPECT_EQ(step.index, animate->getCurrentFrameIndex()) << m_director->getTotalTime();
        EXPECT_EQ(step.runs, forever->getRuns()) << m_director->getTotalTime();
        EXPECT_FALSE(forever->isDone());
    }
    // The steps total 14, or 0.70 s: two passes of 0.30 s and 0.10 s into the third, which is
    // where f2.png begins. Its size and rectangle must have reached the sprite.
    EXPECT_EQ(engine::Size(6, 6), sprite->getContentSize());  // the frame shown
    ASSERT_NE(nullptr, sprite->getSpriteFrame());
    EXPECT_EQ(engine::Rect(4, 0, 6, 6), sprite->getSpriteFrame()->getRect());
    // The interval belongs to the shared director, so it is set back for whatever runs next.
    m_director->setAnimationInterval(1.0 / 60.0);
}

TEST_F(FrameAnimationTest, ASpriteMadeFromAFrameNameShowsThatFrame) {
    writeSheet(m_dir + "named.plist", {{"star.png", "{{2,3},{5,7}}", "{5,7}"}});
    ASSERT_TRUE(m_cache->addSpriteFramesWithFile("named.plist"));
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName("star.png");
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(engine::Size(5, 7), sprite->getContentSize());
    EXPECT_EQ(engine::Rect(2, 3, 5, 7), sprite->getSpriteFrame()->getRect());
    // An unknown frame name gives null instead of an empty sprite.
    EXPECT_EQ(nullptr, engine::Sprite::createWithSpriteFrameName("missing.png"));
    m_cache->removeSpriteFrames();
}

TEST_F(FrameAnimationTest, ActionFloatHandsOnEveryStepAndEndsOnTheLastValue) {
    engine::Node* node = engine::Node::create();
    m_scene->addChild(node);
    std::vector<float> values;
    // The callback refers to the local vector, so the action has to finish before the test body
    // returns.
    node->runAction(
        engine::ActionFloat::create(0.2f, 0, 1, [&](float value) { values.push_back(value); }));
    m_director->setAnimationInterval(0.05);
    // The action needs 0.2 / 0.05 = 4 steps. The two extra ones show that no call follows the end.
    m_director->runFrames(6);
    m_director->setAnimationInterval(1.0 / 60.0);
    // Four values, not five: the start value 0 is not handed on, and the first call comes after
    // one step with 0.05 / 0.2 = 0.25.
    ASSERT_EQ(4u, values.size());
    EXPECT_NEAR(0.25f, values[0], 1e-4);
    EXPECT_NEAR(0.5f, values[1], 1e-4);
    EXPECT_NEAR(0.75f, values[2], 1e-4);
    // The end value is held to float equality, while the steps before it are allowed 1e-4 of
    // rounding.
    EXPECT_FLOAT_EQ(1, values[3]);
    EXPECT_EQ(0u, node->getNumberOfRunningActions());

    // downwards, in a sequence
    values.clear();
    node->runAction(engine::Sequence::create(
        {engine::ActionFloat::create(0.1f, 10, 4, [&](float value) { values.push_back(value); })}));
    // Twice the action's duration, so it has surely ended.
    m_director->advance(0.2);
    ASSERT_FALSE(values.empty());
    EXPECT_FLOAT_EQ(4, values.back());
    // A first value above 4 proves there was a step on the way down and not just a jump to the
    // end.
    EXPECT_GT(values.front(), 4);
}

}  // namespace
