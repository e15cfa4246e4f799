#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../engine/EngineFixture.h"
#include "../engine/TestImages.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/ScaleTo.h"
#include "engine/core/FileUtils.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Scene.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/CairoRenderer.h"
#include "engine/textures/TextureCache.h"
#include "engine/ui/ScrollView.h"
#include "support/TestEnvironment.h"

namespace {

using enginetest::Rgba;

constexpr const char* kFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// A renderer that redraws only what changed, beside one that draws every frame whole: after
// any change both frames must hold the same pixels.
class Redraw : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_searchPaths = engine::FileUtils::getInstance()->getSearchPaths();
        m_dir = testsupport::makeTempDir("redraw");
        engine::FileUtils::getInstance()->addSearchPath(m_dir, true);
        enginetest::writePng(m_dir + "sky.png", 480, 320, [](int x, int y) {
            return Rgba{static_cast<uint8_t>(60 + x / 3), static_cast<uint8_t>(120 + y / 4), 230,
                        255};
        });
        // a soft round cloud: its edges blend with what lies under them
        enginetest::writePng(m_dir + "cloud.png", 37, 23, [](int x, int y) {
            const double dx = (x - 18) / 18.0;
            const double dy = (y - 11) / 11.0;
            const double d = dx * dx + dy * dy;
            return Rgba{255, 255, 255, static_cast<uint8_t>(d >= 1 ? 0 : 255 * (1 - d))};
        });
        enginetest::writePng(m_dir + "panel.png", 30, 30, [](int x, int y) {
            const bool edge = x < 8 || x >= 22 || y < 8 || y >= 22;
            return edge ? Rgba{200, 110, 10, 255} : Rgba{255, 240, 210, 220};
        });
        m_scene = engine::Scene::create();
        m_director->runWithScene(m_scene);
        m_whole.setRedrawEverything(true);
    }
    void TearDown() override {
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::FileUtils::getInstance()->setSearchPaths(m_searchPaths);
        EngineTest::TearDown();
    }

    void drawBoth() {
        const engine::GLView& view = *m_director->getOpenGLView();
        m_partial.drawFrame(*m_director->getRunningScene(), view);
        m_whole.drawFrame(*m_director->getRunningScene(), view);
    }

    // Pixels where the two frames differ.
    static int differences(const engine::CairoRenderer& a, const engine::CairoRenderer& b) {
        cairo_surface_t* one = a.frameSurface();
        cairo_surface_t* two = b.frameSurface();
        const int width = cairo_image_surface_get_width(one);
        const int height = cairo_image_surface_get_height(one);
        if (width != cairo_image_surface_get_width(two) ||
            height != cairo_image_surface_get_height(two)) {
            return -1;
        }
        const auto* p = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(one));
        const auto* q = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(two));
        const int stride = cairo_image_surface_get_stride(one) / 4;
        int differ = 0;
        for (int y = 0; y < height; ++y) {
            if (std::memcmp(p + y * stride, q + y * stride, width * 4u) == 0) {
                continue;
            }
            for (int x = 0; x < width; ++x) {
                differ += p[y * stride + x] != q[y * stride + x] ? 1 : 0;
            }
        }
        return differ;
    }

    static int redrawnPixels(const engine::CairoRenderer& renderer) {
        int pixels = 0;
        for (const engine::CairoRenderer::Area& area : renderer.getRedrawnAreas()) {
            pixels += area.width * area.height;
        }
        return pixels;
    }

    engine::Sprite* add(engine::Node* parent, const std::string& file, float x, float y,
                        int z = 0) {
        engine::Sprite* s = engine::Sprite::create(file);
        s->setPosition(x, y);
        parent->addChild(s, z);
        return s;
    }

    engine::CairoRenderer m_partial;
    engine::CairoRenderer m_whole;
    engine::ScrollView* m_second = nullptr;
    engine::Scene* m_scene = nullptr;
    std::vector<std::string> m_searchPaths;
    std::string m_dir;
};

TEST_F(Redraw, EveryKindOfChangeRedrawsTheSamePixelsAsAWholeFrame) {
    add(m_scene, "sky.png", 240, 160, -1);
    engine::Sprite* cloud = add(m_scene, "cloud.png", 100, 250, 1);
    engine::Sprite* other = add(m_scene, "cloud.png", 112, 255, 2);
    engine::Sprite* far = add(m_scene, "cloud.png", 400, 60, 1);
    engine::Scale9Sprite* panel = engine::Scale9Sprite::create("panel.png");
    panel->setContentSize({120, 70});
    panel->setPosition(240, 120);
    m_scene->addChild(panel, 3);
    engine::Label* title = engine::Label::createWithTTF("卡片 Cards", kFont, 18);
    ASSERT_NE(nullptr, title);
    title->setPosition(240, 120);
    title->enableOutline({120, 40, 0, 255}, 1);
    m_scene->addChild(title, 4);
    engine::DrawNode* ring = engine::DrawNode::create(2);
    ring->drawDot({60, 60}, 12, {1, 0.8f, 0, 1});
    m_scene->addChild(ring, 5);
    engine::ScrollView* list = engine::ScrollView::create();
    list->setContentSize({100, 80});
    list->setInnerContainerSize({100, 240});
    list->setPosition(360, 200);
    m_scene->addChild(list, 2);
    for (int i = 0; i < 6; ++i) {
        add(list, i % 2 == 0 ? "cloud.png" : "panel.png", 50, 20 + 40 * i);
    }
    drawBoth();
    ASSERT_EQ(0, differences(m_partial, m_whole));
    EXPECT_TRUE(m_partial.lastFrameWasFull());  // the first frame of a scene

    engine::Sprite* gone = add(m_scene, "cloud.png", 300, 280, 1);
    drawBoth();

    struct Step {
        const char* change;
        std::function<void()> apply;
        bool partial;  // only part of the frame is drawn again
    };
    const std::vector<Step> steps = {
        {"move", [&] { cloud->setPosition(104, 251); }, true},
        {"move under another", [&] { cloud->setPosition(110, 254); }, true},
        {"z order", [&] { cloud->setLocalZOrder(3); }, true},
        {"hide", [&] { far->setVisible(false); }, true},
        {"show", [&] { far->setVisible(true); }, true},
        {"opacity", [&] { other->setOpacity(90); }, true},
        {"tint",
         [&] {
             far->setColor({255, 120, 120});
         },
         true},
        {"scale", [&] { far->setScale(1.7f); }, true},
        {"text", [&] { title->setString("卡片列表"); }, true},
        {"text colour",
         [&] {
             title->setTextColor({255, 255, 0, 255});
         },
         true},
        {"nine-slice size",
         [&] {
             panel->setContentSize({150, 80});
         },
         true},
        {"shapes",
         [&] {
             ring->drawDot({70, 64}, 18, {1, 0.3f, 0, 0.5f});
         },
         true},
        {"child removed", [&] { gone->removeFromParent(); }, true},
        {"child added", [&] { add(m_scene, "panel.png", 30, 290, 6); }, true},
        {"scrolled", [&] { list->jumpToBottom(); }, true},
        {"parent faded", [&] { list->setOpacity(128); }, true},
        {"scene replaced",
         [&] {
             engine::Scene* next = engine::Scene::create();
             add(next, "sky.png", 240, 160);
             add(next, "cloud.png", 200, 100);
             m_director->replaceScene(next);
             m_director->runFrames(1);  // the switch happens at the end of a frame
         },
         false},
    };
    int step = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.change);
        s.apply();
        drawBoth();
        EXPECT_TRUE(m_partial.lastFrameChanged());
        EXPECT_EQ(!s.partial, m_partial.lastFrameWasFull());
        if (s.partial) {
            EXPECT_GT(redrawnPixels(m_partial), 0);
            EXPECT_LT(redrawnPixels(m_partial), 960 * 640 / 4);
        }
        EXPECT_EQ(0, differences(m_partial, m_whole));
        m_partial.writeFramePng(m_dir + "step-" + std::to_string(step++) + ".png");
    }
}

TEST_F(Redraw, AMovingActionAndAGrowingRingRedrawOnlyTheirPartsFrameAfterFrame) {
    add(m_scene, "sky.png", 240, 160);
    engine::Sprite* cloud = add(m_scene, "cloud.png", 40, 250);
    cloud->runAction(engine::MoveTo::create(1.0f, {300, 230}));
    engine::Sprite* ring = add(m_scene, "panel.png", 240, 100);
    ring->setScale(0.2f);
    ring->runAction(engine::ScaleTo::create(0.5f, 2.0f));
    drawBoth();
    // the cloud moves for 60 frames of a sixtieth
    for (int frame = 0; frame < 58; ++frame) {
        m_director->runFrames(1);
        drawBoth();
        ASSERT_TRUE(m_partial.lastFrameChanged()) << frame;
        ASSERT_FALSE(m_partial.lastFrameWasFull()) << frame;
        ASSERT_EQ(0, differences(m_partial, m_whole)) << frame;
    }
    m_director->runFrames(5);
    drawBoth();
    m_partial.writeFramePng(m_dir + "moved.png");
    EXPECT_EQ(0, differences(m_partial, m_whole));
    EXPECT_EQ(engine::Vec2(300, 230), cloud->getPosition());
    drawBoth();
    EXPECT_FALSE(m_partial.lastFrameChanged());  // both actions are over
}

TEST_F(Redraw, AListScrollingOverMostOfTheFrameKeepsWhatLiesUnderItOnlyWhileThatStands) {
    engine::Sprite* sky = add(m_scene, "sky.png", 240, 160);
    engine::Scale9Sprite* area = engine::Scale9Sprite::create("panel.png");
    area->setContentSize({460, 300});
    area->setPosition(240, 160);
    m_scene->addChild(area);
    engine::ScrollView* list = engine::ScrollView::create();
    list->setContentSize({440, 280});
    list->setInnerContainerSize({440, 1200});
    list->setPosition(20, 20);
    m_scene->addChild(list);
    for (int i = 0; i < 40; ++i) {
        add(list, i % 3 == 0 ? "cloud.png" : "panel.png", 40 + 90 * (i % 5), 20 + 30 * i);
    }
    engine::Label* title = engine::Label::createWithTTF("动物卡片", kFont, 20);
    ASSERT_NE(nullptr, title);
    title->setPosition(240, 300);
    m_scene->addChild(title);  // drawn over the list
    drawBoth();
    struct Step {
        const char* change;
        std::function<void(int)> apply;
    };
    const std::vector<Step> steps = {
        {"scrolling", [&](int frame) { list->jumpToPercentVertical(7.0f * (frame + 1)); }},
        {"the sky under the list tinted",
         [&](int frame) {
             sky->setColor({255, static_cast<uint8_t>(200 - frame), 200});
             list->jumpToPercentVertical(90.0f - 7.0f * frame);
         }},
        {"scrolling on", [&](int frame) { list->jumpToPercentVertical(3.0f * (frame + 1)); }},
        {"the title changed as it scrolls",
         [&](int frame) {
             title->setString(frame % 2 == 0 ? "动物" : "卡片");
             list->jumpToPercentVertical(50.0f + 3.0f * frame);
         }},
        {"the area under it resized",
         [&](int frame) {
             area->setContentSize({460.0f - static_cast<float>(frame), 300});
             list->jumpToPercentVertical(30.0f + 2.0f * frame);
         }},
    };
    int step = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.change);
        for (int frame = 0; frame < 6; ++frame) {
            s.apply(frame);
            drawBoth();
            ASSERT_TRUE(m_partial.lastFrameChanged()) << frame;
            ASSERT_EQ(0, differences(m_partial, m_whole)) << frame;
        }
        m_partial.writeFramePng(m_dir + "list-" + std::to_string(step++) + ".png");
    }
}

// A list over a plain colour, scrolled a little each frame: the pixels already drawn inside
// its window move and only what came into view is drawn, while that gives the frame a whole
// redraw gives; anything else draws as before.
TEST_F(Redraw, AScrolledListMovesItsPixelsOnlyWhereThatDrawsWhatAWholeFrameDraws) {
    engine::DrawNode* ground = engine::DrawNode::create();
    ground->drawSolidRect({0, 0}, {480, 320}, {0.85f, 0.93f, 0.8f, 1});
    m_scene->addChild(ground);
    engine::Sprite* sky = add(m_scene, "sky.png", 240, 160);
    sky->setVisible(false);
    // under the window's left edge, so that some of its columns are not plain
    add(m_scene, "cloud.png", 95, 150);
    engine::ScrollView* list = engine::ScrollView::create();
    list->setDirection(engine::ScrollView::Direction::BOTH);
    list->setContentSize({300, 200});
    list->setInnerContainerSize({400, 1400});
    list->setPosition(90.25f, 60.25f);  // its edges cut through pixels
    m_scene->addChild(list);
    std::vector<engine::Node*> items;
    // a list in the list, with its own window
    engine::ScrollView* nested = engine::ScrollView::create();
    nested->setContentSize({70, 40});
    nested->setInnerContainerSize({70, 200});
    for (int i = 0; i < 5; ++i) {
        add(nested, i % 2 == 0 ? "panel.png" : "cloud.png", 35, 20 + 40 * i);
    }
    for (int i = 0; i < 60; ++i) {
        const float x = 40 + 75 * (i % 4);
        const float y = 30 + 22.5f * i;
        if (i == 30) {
            nested->setPosition(x - 35, y - 20);
            list->addChild(nested);
            items.push_back(nested);
        } else if (i % 3 == 0) {
            engine::Scale9Sprite* panel = engine::Scale9Sprite::create("panel.png");
            panel->setContentSize({60, 36});
            panel->setPosition(x, y);
            list->addChild(panel);
            items.push_back(panel);
        } else if (i % 3 == 1) {
            items.push_back(add(list, "cloud.png", x, y));
        } else {
            engine::Label* name =
                engine::Label::createWithTTF("卡片 " + std::to_string(i), kFont, 14);
            ASSERT_NE(nullptr, name);
            name->setPosition(x, y);
            list->addChild(name);
            items.push_back(name);
        }
    }
    engine::Node* inner = list->getInnerContainer();
    float at = -1000;
    inner->setPosition(0, at);
    drawBoth();
    engine::Label* over = nullptr;

    struct Step {
        const char* change;
        std::function<void(int)> apply;
        bool moves;  // once the backdrop is kept, the pixels move
    };
    const std::vector<Step> steps = {
        {"down by whole pixels",
         [&](int frame) { inner->setPosition(0, at += 0.5f * (frame % 5 + 1)); }, true},
        {"up by whole pixels",
         [&](int frame) { inner->setPosition(0, at -= 0.5f * (frame % 7 + 1)); }, true},
        {"by parts of pixels, up and down",
         [&](int frame) { inner->setPosition(0, at += frame % 2 == 0 ? 3.3f : -1.15f); }, true},
        {"sideways", [&](int frame) { inner->setPosition(-0.5f * (frame + 1), at); }, true},
        {"both ways at once", [&](int frame) { inner->setPosition(-0.5f * frame, at += 1.5f); },
         false},
        {"a child animating as the list scrolls",
         [&](int frame) {
             items[45]->setPosition(items[45]->getPositionX() + 1.5f, items[45]->getPositionY());
             items[46]->setScale(1.0f + 0.05f * static_cast<float>(frame));
             inner->setPosition(0, at -= 2.0f);
         },
         false},
        {"items out of sight changed, then scrolled into view",
         [&](int frame) {
             if (frame == 0) {
                 // the window shows 0 to 200 of the inner container's 600 to 800
                 inner->setPosition(0, at = -600);
                 items[20]->setColor({255, 100, 100});
                 items[21]->setOpacity(120);
                 items[19]->setScale(14.0f);  // from below the window into it
             } else {
                 inner->setPosition(0, at += 20.0f);
             }
         },
         true},
        {"a node drawn over the list",
         [&](int frame) {
             if (over == nullptr) {
                 over = engine::Label::createWithTTF("动物卡片", kFont, 24);
                 over->setPosition(200, 150);
                 m_scene->addChild(over);
             } else if (frame % 3 == 0) {
                 over->setPosition(over->getPositionX() + 7, 150);
             }
             inner->setPosition(0, at += 3.0f);
         },
         true},
        {"the list inside the list scrolled",
         [&](int frame) {
             if (frame == 0) {
                 inner->setPosition(0, at = -600);  // it shows
             }
             nested->jumpToPercentVertical(10.0f * static_cast<float>(frame + 1));
         },
         false},
        {"a second list over the first, scrolling the other way",
         [&](int frame) {
             if (frame == 0) {
                 engine::ScrollView* second = engine::ScrollView::create();
                 second->setContentSize({120, 90});
                 second->setInnerContainerSize({120, 400});
                 second->setPosition(300, 150);
                 for (int i = 0; i < 8; ++i) {
                     add(second, i % 2 == 0 ? "cloud.png" : "panel.png", 60, 25 + 50 * i);
                 }
                 m_scene->addChild(second);
                 m_second = second;
             }
             inner->setPosition(0, at += 2.0f);
             m_second->jumpToPercentVertical(12.0f * static_cast<float>(frame));
         },
         true},
        {"something under the list changed",
         [&](int frame) {
             ground->clear();
             ground->drawSolidRect({0, 0}, {480, 320},
                                   {0.85f, 0.92f - 0.01f * static_cast<float>(frame), 0.8f, 1});
             inner->setPosition(0, at -= 1.0f);
         },
         false},
        {"scrolling over a backdrop that is not plain",
         [&](int frame) {
             sky->setVisible(true);
             inner->setPosition(0, at += 1.0f + static_cast<float>(frame));
         },
         false},
    };
    int step = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.change);
        int moved = 0;
        for (int frame = 0; frame < 8; ++frame) {
            s.apply(frame);
            drawBoth();
            ASSERT_TRUE(m_partial.lastFrameChanged()) << frame;
            ASSERT_EQ(0, differences(m_partial, m_whole)) << frame;
            const engine::CairoRenderer::Area& area = m_partial.getMovedArea();
            if (area.width > 0 && area.height > 0) {
                ++moved;
                // what is drawn again is much less than the window
                EXPECT_LT(redrawnPixels(m_partial), 600 * 400 * 3 / 5) << frame;
            }
        }
        if (s.moves) {
            EXPECT_GE(moved, 5);
        } else {
            EXPECT_EQ(0, moved);
        }
        m_partial.writeFramePng(m_dir + "scrolled-" + std::to_string(step++) + ".png");
    }
}

TEST_F(Redraw, AFrameWhereNothingChangedDrawsNothing) {
    add(m_scene, "sky.png", 240, 160);
    engine::Sprite* cloud = add(m_scene, "cloud.png", 100, 100);
    m_director->setRenderer(std::make_unique<engine::CairoRenderer>());
    m_director->runFrames(1);
    EXPECT_TRUE(m_director->lastFrameChanged());
    auto* renderer = static_cast<engine::CairoRenderer*>(m_director->getRenderer());
    // a mark no drawing would leave: it stays while nothing is drawn
    cairo_surface_t* frame = renderer->frameSurface();
    cairo_surface_flush(frame);
    auto* first = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(frame));
    first[0] = 0xFF123456u;
    cairo_surface_mark_dirty(frame);

    // setters that change nothing, and changes off the scene, are no change of the frame
    cloud->setPosition(100, 100);
    cloud->setOpacity(255);
    m_director->runFrames(3);
    EXPECT_FALSE(m_director->lastFrameChanged());
    EXPECT_TRUE(renderer->getRedrawnAreas().empty());
    EXPECT_EQ(0xFF123456u, first[0]);

    // something changed, but nothing that shows: nothing is drawn either
    engine::Sprite* offStage = engine::Sprite::create("cloud.png");
    offStage->retain();
    offStage->setPosition(5, 5);
    m_director->runFrames(1);
    EXPECT_FALSE(m_director->lastFrameChanged());
    EXPECT_EQ(0xFF123456u, first[0]);
    offStage->release();

    cloud->setPosition(120, 100);
    m_director->runFrames(1);
    EXPECT_TRUE(m_director->lastFrameChanged());
    EXPECT_FALSE(renderer->lastFrameWasFull());
    EXPECT_EQ(0xFF123456u, first[0]);  // far from what was drawn again
    m_director->runFrames(1);
    EXPECT_FALSE(m_director->lastFrameChanged());

    // a frame while the app is in the background draws nothing
    cloud->setPosition(130, 100);
    m_director->runFrames(1);
    EXPECT_TRUE(m_director->lastFrameChanged());
    m_director->stopAnimation();
    cloud->setPosition(140, 100);
    m_director->mainLoop();
    EXPECT_FALSE(m_director->lastFrameChanged());
    m_director->startAnimation();
    m_director->runFrames(1);
    EXPECT_TRUE(m_director->lastFrameChanged());

    // a new view size draws it all again
    m_director->getOpenGLView()->setFrameSize(480, 320);
    m_director->runFrames(1);
    EXPECT_TRUE(m_director->lastFrameChanged());
    EXPECT_TRUE(renderer->lastFrameWasFull());
    m_director->setRenderer(nullptr);
}

}  // namespace
