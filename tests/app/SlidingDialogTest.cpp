/*
 * Checks the frame that sliding dialogs share: a backdrop, a panel that comes in from above and a
 * button that comes in from below. FrameOnly adds just enough to build that frame from two sprite
 * frame names and to open and close it. The search paths must point at the generated assets and
 * the dialog sheet must be loaded before a dialog is created, since its parts are found by frame
 * name. The director's time is moved by hand, so positions can be checked at the start and at the
 * end of a slide.
 */
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/SlidingDialog.h"
#include "app/TexturePackerDialog.h"
#include "assetgen/AssetPaths.h"
#include "engine/core/FileUtils.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Sprite.h"
#include "engine/textures/SpriteFrameCache.h"
#include "engine/touch/TouchDispatcher.h"
#include "engine/ui/Button.h"

namespace apptest {
namespace {

// The frame alone: shown and hidden as the app's dialogs do, its button closing it.
class FrameOnly : public SlidingDialog {
public:
    static FrameOnly* create(const std::string& panelFrame, const std::string& buttonFrame) {
        auto* dialog = new FrameOnly();
        // The result of init travels with the dialog, so a failed init comes back as null and
        // callers have to test for it.
        return engine::finishCreate(dialog, dialog->init(panelFrame, buttonFrame));
    }
    // The running actions are stopped first, otherwise a closing that has not finished would go on
    // moving the same nodes as the opening.
    void show() {
        clearAllActions();
        slideIn();
    }
    void hide() {
        // Counted on every call, so a single tap that closed the dialog twice would show as 2.
        ++m_hides;
        clearAllActions();
        slideOut();
    }
    int hides() const { return m_hides; }

private:
    bool init(const std::string& panelFrame, const std::string& buttonFrame) {
        if (!Layer::init()) {
            return false;
        }
        engine::Button* button =
            engine::Button::create(buttonFrame, buttonFrame, "", engine::TextureResType::PLIST);
        // Neither name has been checked at this point. A frame that is not in the cache has to end
        // in false from initFrame, which create then turns into null. The callback holds a bare
        // this, so it must not be called once the dialog is gone.
        return initFrame(engine::Sprite::createWithSpriteFrameName(panelFrame), button, 1.1f,
                         [this] { hide(); });
    }
    int m_hides = 0;
};

class SlidingDialogTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Kept for TearDown, because the search paths belong to a singleton that later tests use
        // too.
        m_searchPaths = engine::FileUtils::getInstance()->getSearchPaths();
        engine::FileUtils::getInstance()->setSearchPaths({assetgen::kAppAssetsDir});
        // Comes after the search paths, since the sheet is looked up through them.
        TexturePacker::Dialog::addSpriteFramesToCache();
    }
    void TearDown() override {
        engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
        engine::FileUtils::getInstance()->setSearchPaths(m_searchPaths);
        AppTest::TearDown();
    }

    FrameOnly* open() {
        FrameOnly* dialog = FrameOnly::create(TexturePacker::Dialog::settingBackground,
                                              TexturePacker::Dialog::confirmButton);
        if (dialog != nullptr) {
            const engine::Size visible = m_director->getVisibleSize();
            const engine::Vec2 origin = m_director->getVisibleOrigin();
            // Puts the dialog's own origin in the middle of the visible area, which need not start
            // at (0, 0).
            dialog->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
            m_scene->addChild(dialog);
        }
        return dialog;
    }

    // A mixed state gives false for either value of visible, so a half-hidden dialog fails
    // whichever way a test asks.
    static bool allVisible(const FrameOnly& dialog, bool visible) {
        return dialog.backdrop()->isVisible() == visible &&
               dialog.panel()->isVisible() == visible &&
               dialog.bottomButton()->isVisible() == visible;
    }

    std::vector<std::string> m_searchPaths;
};

// create() answers null for a dialog that cannot be built, as the engine's creators do.
TEST_F(SlidingDialogTest, WithoutItsPanelOrButtonThereIsNoDialog) {
    // Each of the first three cases differs from the last in one thing only, so a failure points
    // at the sheet, the panel or the button.
    struct Case {
        const char* name;
        bool sheetLoaded;
        std::string panel;
        std::string button;
    } cases[] = {
        {"no sheet", false, TexturePacker::Dialog::settingBackground,
         TexturePacker::Dialog::confirmButton},
        {"no panel", true, "NoSuchPanel.png", TexturePacker::Dialog::confirmButton},
        {"no button", true, TexturePacker::Dialog::settingBackground, "NoSuchButton.png"},
        {"both", true, TexturePacker::Dialog::settingBackground,
         TexturePacker::Dialog::confirmButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sheet is loaded or removed for each case, because SetUp has loaded it and the case
        // before may have removed it.
        if (c.sheetLoaded) {
            TexturePacker::Dialog::addSpriteFramesToCache();
        } else {
            TexturePacker::Dialog::removeSpriteFramesFromCache();
        }
        const bool built = FrameOnly::create(c.panel, c.button) != nullptr;
        EXPECT_EQ(std::string(c.name) == "both", built);
    }
}

TEST_F(SlidingDialogTest, ThePanelComesDownAndTheButtonUpBySlideAndBothGoBackOnHide) {
    FrameOnly* dialog = open();
    ASSERT_NE(nullptr, dialog);
    m_director->runFrames(1);
    // A new dialog starts out hidden, with its parts already parked at their hidden places.
    EXPECT_TRUE(allVisible(*dialog, false));
    EXPECT_EQ(dialog->panelHiddenPosition(), dialog->panel()->getPosition());
    EXPECT_EQ(dialog->buttonHiddenPosition(), dialog->bottomButton()->getPosition());
    // above and below the visible area
    EXPECT_GT(dialog->panelHiddenPosition().y, dialog->panelShownPosition().y);
    EXPECT_LT(dialog->buttonHiddenPosition().y, dialog->buttonShownPosition().y);

    dialog->show();
    EXPECT_TRUE(allVisible(*dialog, true));
    // The parts are visible at once, but the backdrop starts fully transparent and fades in during
    // the slide.
    EXPECT_EQ(0, dialog->backdrop()->getOpacity());
    // The slide starts kSlide away from the shown position and not from the hidden one. With y
    // pointing up, the panel starts above its place and the button below.
    EXPECT_EQ(dialog->panelShownPosition() + engine::Vec2(0, SlidingDialog::kSlide),
              dialog->panel()->getPosition());
    EXPECT_EQ(dialog->buttonShownPosition() - engine::Vec2(0, SlidingDialog::kSlide),
              dialog->bottomButton()->getPosition());
    // The extra 0.05 seconds take the time past the end of the slide, so the exact final positions
    // can be compared.
    m_director->advance(SlidingDialog::kShowSeconds + 0.05);
    EXPECT_EQ(255, dialog->backdrop()->getOpacity());
    EXPECT_EQ(dialog->panelShownPosition(), dialog->panel()->getPosition());
    EXPECT_EQ(dialog->buttonShownPosition(), dialog->bottomButton()->getPosition());

    // the button closes it; the backdrop takes the panel and the button with it
    m_director->getTouchDispatcher()->tapNode(dialog->bottomButton());
    // Gives the tap time to reach the callback; the closing slide itself is waited for below.
    m_director->advance(0.1);
    EXPECT_EQ(1, dialog->hides());
    m_director->advance(SlidingDialog::kShowSeconds + 0.05);
    EXPECT_TRUE(allVisible(*dialog, false));
    EXPECT_EQ(dialog->panelHiddenPosition(), dialog->panel()->getPosition());
    EXPECT_EQ(dialog->buttonHiddenPosition(), dialog->bottomButton()->getPosition());

    // closed at once after opening: the opening stops where it is and the closing runs
    dialog->show();
    // Stops well inside the opening, so the closing has to start from a place between hidden and
    // shown.
    m_director->advance(0.05);
    dialog->hide();
    m_director->advance(SlidingDialog::kShowSeconds + 0.05);
    EXPECT_TRUE(allVisible(*dialog, false));
    EXPECT_EQ(dialog->panelHiddenPosition(), dialog->panel()->getPosition());
}

}  // namespace
}  // namespace apptest
