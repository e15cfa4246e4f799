/*
 * Renders the home menu to pixels and checks that its buttons are really drawn after the personal
 * centre has been opened and closed. It does so for a first menu and for one that replaced
 * another, where the menus share sprite sheets. Each button is judged by the difference between a
 * frame with it and a frame without it. At the end the menu is replaced by an empty scene, which
 * must unload both sheets.
 */
#include <cstdint>
#include <vector>

#include "MenuFixture.h"
#include "account/DialogPersonalCenterLayer.h"
#include "app/TexturePackerDialog.h"
#include "app/TexturePackerMain.h"
#include "engine/core/GLView.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/CairoRenderer.h"
#include "engine/ui/Button.h"
#include "support/PixelsUnder.h"

namespace hometest {
namespace {

using HomeMenuDrawnTest = MenuTest;
using testsupport::pixelsUnder;

TEST_F(HomeMenuDrawnTest, AfterThePersonalCentreClosesTheMenuDrawsEveryButton) {
    // Uses the real personal centre, since the point is what its opening and closing does to the
    // menu's drawing.
    m_routes.personalCenter = []() -> PersonalCenter* {
        return DialogPersonalCenterLayer::create();
    };
    struct Case {
        const char* name;
        bool overAMenu;  // a menu opened while one shows, as the desktop program's "home" does
    };
    const Case cases[] = {{"the first menu", false}, {"a menu that replaced a menu", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.overAMenu) {
            // No end comes between the two passes, so the menus here follow one another while the
            // sheets are in use.
            ASSERT_NE(openMenu(), nullptr);
        }
        MainScene* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(m_director->getRunningScene(), menu);
        auto* center = dynamic_cast<DialogPersonalCenterLayer*>(menu->personalCenter());
        ASSERT_NE(center, nullptr);
        tap(menu->headButton());
        m_director->advance(0.3);
        ASSERT_TRUE(center->panel()->isVisible());
        tap(center->saveButton());
        m_director->advance(0.3);
        ASSERT_FALSE(center->panel()->isVisible());

        // each button against the same frame drawn without it: not one may be missing
        engine::CairoRenderer renderer;
        // Leaves out the head button, the first of the 16.
        std::vector<engine::Button*> buttons(menu->buttons().begin() + 1, menu->buttons().end());
        ASSERT_EQ(buttons.size(), 15u);  // settings, messages, notices and the twelve icons
        std::vector<std::vector<uint32_t>> without;
        for (engine::Button* button : buttons) {
            button->setVisible(false);
            renderer.drawFrame(*menu, *m_director->getOpenGLView());
            without.push_back(pixelsUnder(renderer, button));
            // Shown again at once, so that each frame lacks exactly one button.
            button->setVisible(true);
        }
        renderer.drawFrame(*menu, *m_director->getOpenGLView());
        for (size_t i = 0; i < buttons.size(); ++i) {
            const std::vector<uint32_t> shown = pixelsUnder(renderer, buttons[i]);
            size_t changed = 0;
            for (size_t p = 0; p < shown.size(); ++p) {
                // Both lists come from the same button at the same place, so equal indexes mean
                // the same pixel.
                changed += shown[p] != without[i][p] ? 1 : 0;
            }
            // More than half must differ: of 1000 pixels, at least 501. An empty list fails as
            // well, because 0 is not greater than 0.
            EXPECT_GT(changed, shown.size() / 2) << "button " << i << " is not drawn";
        }
    }
    // the last menu to go takes its sheets with it
    m_director->replaceScene(engine::Scene::create());
    m_director->runFrames(1);
    auto* frames = engine::SpriteFrameCache::getInstance();
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded(TexturePacker::Main::sheetFile));
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded(TexturePacker::Dialog::sheetFile));
}

}  // namespace
}  // namespace hometest
