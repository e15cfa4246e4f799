/*
 * Checks the home menu scene: its layout, the user's name and head picture, where each icon leads,
 * and how the two dialogs block and free the buttons. Most tests open a menu through the fixture,
 * tap its buttons and look at the running scene or the menu's nodes. Another group calls
 * refreshSource from worker threads, as a finished download does, and then lets deliver run what
 * was queued for the main thread. The store has to hold the user and file records before the menu
 * is made, because the menu reads them while it is built. The last tests change the frame's shape
 * and compare rendered pixels.
 */
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "MenuFixture.h"
#include "cardgame/WumbleUpdateScene.h"
#include "engine/core/GLView.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/CairoRenderer.h"
#include "engine/shaders/ProgramState.h"
#include "engine/shaders/ShaderProgramCache.h"
#include "engine/ui/Button.h"
#include "home/DialogSettingsLayer.h"
#include "store/DataBase.h"

namespace hometest {
namespace {

using MainSceneTest = MenuTest;

TEST_F(MainSceneTest, ShowsTheUserAndTwelveIconsInFourColumnsAndThreeRows) {
    MainScene* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Http::token.get(), kToken);
    ASSERT_NE(menu->nameLabel(), nullptr);
    EXPECT_EQ(menu->nameLabel()->getString(), "小明");
    // the name starts just right of the head button, on its line
    engine::Button* head = menu->headButton();
    // The head's position is its centre, so half its scaled width leads to its right edge, and 5
    // more to the name. A head at 40 with scale 0.5 and width 60 puts the name at 40 + 15 + 5 =
    // 60.
    EXPECT_NEAR(menu->nameLabel()->getPositionX(),
                head->getPositionX() + head->getScale() * head->getContentSize().width / 2 + 5,
                0.01);
    EXPECT_FLOAT_EQ(menu->nameLabel()->getPositionY(), head->getPositionY());

    // head, settings, messages, notices, then the icons in reading order
    ASSERT_EQ(menu->buttons().size(), 16u);
    EXPECT_EQ(menu->buttons()[0], head);
    // The four bar buttons come first, so icon i is at 4 + i. For i = 6 the icon is button 10, the
    // first of its row is 4 + (6 / 4) * 4 = 8 and the top of its column is 4 + 6 % 4 = 6.
    for (int i = 0; i < MainScene::kIconCount; ++i) {
        engine::Button* icon = menu->buttons()[4 + i];
        EXPECT_EQ(icon->getTag(), i);
        EXPECT_EQ(menu->icon(i), icon);
        const engine::Button* left = menu->buttons()[4 + (i / 4) * 4];
        const engine::Button* top = menu->buttons()[4 + i % 4];
        EXPECT_FLOAT_EQ(icon->getPositionY(), left->getPositionY()) << i;
        EXPECT_FLOAT_EQ(icon->getPositionX(), top->getPositionX()) << i;
        if (i % 4 > 0) {
            EXPECT_GT(icon->getPositionX(), menu->buttons()[4 + i - 1]->getPositionX());
        }
        if (i >= 4) {
            // y grows upwards, so the next row has the smaller value.
            EXPECT_LT(icon->getPositionY(), menu->buttons()[4 + i - 4]->getPositionY());
        }
    }
    // the three top-right buttons sit in a row, the notices button nearest the right edge,
    // all inside the visible area
    const float right = m_director->getVisibleOrigin().x + m_director->getVisibleSize().width;
    EXPECT_LT(menu->buttons()[1]->getPositionX(), menu->buttons()[2]->getPositionX());
    EXPECT_LT(menu->buttons()[2]->getPositionX(), menu->buttons()[3]->getPositionX());
    EXPECT_LT(menu->buttons()[3]->getWorldBoundingBox().getMaxX(), right);
    for (engine::Button* button : menu->buttons()) {
        EXPECT_TRUE(button->isTouchEnabled());
    }
}

TEST_F(MainSceneTest, TheHeadPictureIsTheUsersFileOrTheDefaultAt93PercentOfTheButton) {
    struct Case {
        const char* name;
        bool recorded;
        bool onDisk;
        const char* shown;  // ends the sprite's file
    };
    const Case cases[] = {
        {"downloaded", true, true, "head-1.png"},
        {"record without its file", true, false, "DefaultHead.png"},
        {"no record", false, false, "DefaultHead.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the file table, so that a record from the case before cannot decide this one.
        ASSERT_TRUE(DataTableFile::instance()->drop() && DataTableFile::instance()->init());
        const std::string path = engine::FileUtils::getInstance()->getWritablePath() + "head-1.png";
        // The picture on disk outlives the table and has to be removed separately.
        std::remove(path.c_str());
        if (c.recorded) {
            recordHead("head-1", "Cloud.png");
            // recordHead leaves both a record and a file; taking the file away gives a record that
            // points to nothing.
            if (!c.onDisk) {
                std::remove(path.c_str());
            }
        }
        MainScene* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        engine::Sprite* picture = menu->headSprite();
        ASSERT_NE(picture, nullptr);
        const std::string& file = picture->getFilePath();
        // Keeps the subtraction in the next line from wrapping on a short path.
        ASSERT_GE(file.size(), std::string(c.shown).size());
        EXPECT_EQ(file.substr(file.size() - std::string(c.shown).size()), c.shown);
        EXPECT_EQ(picture->getParent(), menu->headButton());
        // The scale follows from the heights: a picture 186 high on a button 100 high gets 93 /
        // 186 = 0.5. The fit must hold for the default picture as well as for a downloaded one.
        EXPECT_NEAR(picture->getScale() * picture->getContentSize().height,
                    0.93f * menu->headButton()->getContentSize().height, 0.01);
        ASSERT_NE(picture->getProgramState(), nullptr);
        EXPECT_EQ(picture->getProgramState()->getProgram(),
                  engine::ShaderProgramCache::getInstance()->getProgram("UserHead"));
        // Ends the scene, so that the next case starts without a running menu.
        m_director->end();
    }
}

TEST_F(MainSceneTest, WithoutASignedInUserTheBarShowsNoNameAndTheDefaultHead) {
    // The logout comes before the menu is made, because the menu reads the user while it is built.
    ASSERT_TRUE(DataTableUser::instance()->logout());
    MainScene* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->nameLabel()->getString(), "");
    EXPECT_NE(menu->headSprite()->getFilePath().find("DefaultHead.png"), std::string::npos);
    // SetUp had set a token, so an empty one shows that it does not survive a missing user.
    EXPECT_EQ(Http::token.get(), "");
}

TEST_F(MainSceneTest, EachIconOpensItsModuleAndTheLastTheCardGamesUpdate) {
    struct Case {
        int index;
        const char* dir;  // "" when the menu stays
    };
    // Icons 1 and 3 open nothing. The last icon is not listed because it leads to a different kind
    // of scene and is checked below.
    const Case cases[] = {
        {0, "Web_Animal"},
        {1, ""},
        {2, "Web_Api"},
        {3, ""},
        {4, "Web_Earth"},
        {5, "Web_Astronomy"},
        {6, "Web_HistoryChronology"},
        {7, "Web_WorldHistory"},
        {8, "Web_Paintings"},
        {9, "Web_Calendar"},
        {10, "Web_ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        MainScene* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        tap(menu->icon(c.index));
        if (std::string(c.dir).empty()) {
            // The very same menu must still run, not a new one that looks alike.
            EXPECT_EQ(m_director->getRunningScene(), menu);
        } else {
            WebViewScene* module = running<WebViewScene>();
            ASSERT_NE(module, nullptr);
            EXPECT_EQ(module->getDir(), c.dir);
            EXPECT_EQ(module->pageUrl(),
                      std::string("file:///android_asset/Web/") + c.dir + "/index.html");
        }
        // Each icon is tried from a fresh menu, whatever scene the one before left running.
        m_director->end();
    }

    MainScene* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    tap(menu->icon(MainScene::kCardGameIcon));
    EXPECT_NE(running<WumbleUpdateScene>(), nullptr);
    EXPECT_EQ(running<WebViewScene>(), nullptr);

    // indexes past the table open nothing
    menu = openMenu();
    // With twelve icons the valid indexes are 0 to 11, so 12 is the first one past the end and -1
    // lies just before the start.
    for (int index : {-1, 12, 100}) {
        menu->icoTouchCallBack(index);
        m_director->runFrames(1);
        EXPECT_EQ(m_director->getRunningScene(), menu);
    }
    // the screen is never turned by the menu itself
    EXPECT_TRUE(m_host->callsTo("ChangePort").empty());
    EXPECT_TRUE(m_host->callsTo("ChangeLand").empty());
}

TEST_F(MainSceneTest, AModulesBackReturnsToANewMenuAndThePortraitOneTurnsBackToLandscape) {
    for (int index : {0, 4}) {
        SCOPED_TRACE(index);
        MainScene* first = openMenu();
        ASSERT_NE(first, nullptr);
        tap(first->icon(index));
        WebViewScene* module = running<WebViewScene>();
        ASSERT_NE(module, nullptr);
        // The menu opened this module, not the fixture's open, so m_page has to be set here before
        // command can use it.
        m_page = dynamic_cast<engine::HeadlessWebViewBackend*>(module->getWebView()->getBackend());
        ASSERT_NE(m_page, nullptr);
        // Counted before the way back, so that turns made while opening do not enter the result.
        const size_t turnsBefore = m_host->callsTo("ChangeLand").size();
        command("back");
        m_director->runFrames(1);
        MainScene* again = running<MainScene>();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->buttons().size(), 16u);
        // Module 0 is the portrait one and turns the screen back exactly once; module 4 is
        // landscape already and must not ask for a turn.
        EXPECT_EQ(m_host->callsTo("ChangeLand").size() - turnsBefore, index == 0 ? 1u : 0u);
        m_director->end();
    }
}

TEST_F(MainSceneTest, WhileTheSettingsDialogIsOpenNoButtonTakesATouch) {
    MainScene* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    DialogSettingsLayer* dialog = menu->settingsDialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog has to lie above the menu's other children for its backdrop to cover them.
    EXPECT_EQ(dialog->getLocalZOrder(), 2);
    const engine::Vec2 centre =
        m_director->getVisibleOrigin() + engine::Vec2(m_director->getVisibleSize().width / 2,
                                                      m_director->getVisibleSize().height / 2);
    EXPECT_FLOAT_EQ(dialog->getPositionX(), centre.x);
    EXPECT_FLOAT_EQ(dialog->getPositionY(), centre.y);
    EXPECT_FALSE(dialog->panel()->isVisible());

    tap(menu->settingsButton());
    EXPECT_TRUE(dialog->panel()->isVisible());
    for (engine::Button* button : menu->buttons()) {
        // The menu switches its buttons off itself and does not rely on the dialog's backdrop to
        // catch touches.
        EXPECT_FALSE(button->isTouchEnabled());
    }
    // icons under the open dialog do nothing, nor does the head
    tap(menu->icon(5));
    tap(menu->headButton());
    EXPECT_EQ(m_director->getRunningScene(), menu);
    // The head button would have opened the personal centre, whose counter shows that it did not.
    EXPECT_EQ(m_center->shows, 0);

    tap(dialog->confirmButton());
    EXPECT_FALSE(dialog->panel()->isVisible());
    for (engine::Button* button : menu->buttons()) {
        // The dialog's close callback is what gives the buttons back. If it were not run, the menu
        // would stay dead after the first visit to the settings.
        EXPECT_TRUE(button->isTouchEnabled());
    }
    // The same icon that did nothing under the dialog now opens its module, so the earlier tap
    // failed because of the dialog and not because of the icon.
    tap(menu->icon(5));
    ASSERT_NE(running<WebViewScene>(), nullptr);
    EXPECT_EQ(running<WebViewScene>()->getDir(), "Web_Astronomy");
}

TEST_F(MainSceneTest, ThePersonalCentreSwitchesTheButtonsAndItsCloseShowsTheNewName) {
    MainScene* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // The fixture's personal centre counts its shows and records the head pictures it is told of.
    ASSERT_NE(m_center, nullptr);
    EXPECT_EQ(menu->personalCenter(), m_center);
    EXPECT_EQ(m_center->getParent(), menu);

    tap(menu->headButton());
    EXPECT_EQ(m_center->shows, 1);
    for (engine::Button* button : menu->buttons()) {
        EXPECT_FALSE(button->isTouchEnabled());
    }
    tap(menu->settingsButton());
    EXPECT_FALSE(menu->settingsDialog()->panel()->isVisible());

    // the dialog saved a new name before it closed
    DataUserInfo renamed = m_user;
    // Only the store is changed here; the menu still holds the old user until the centre closes.
    renamed.userName = "小红";
    ASSERT_TRUE(DataTableUser::instance()->update(renamed));
    // Closing makes the menu read the user again, so label and userInfo both follow the store, and
    // it switches the buttons back on.
    m_center->hide();
    EXPECT_EQ(menu->nameLabel()->getString(), "小红");
    EXPECT_EQ(menu->userInfo().userName, "小红");
    for (engine::Button* button : menu->buttons()) {
        EXPECT_TRUE(button->isTouchEnabled());
    }
    tap(menu->settingsButton());
    EXPECT_TRUE(menu->settingsDialog()->panel()->isVisible());
}

TEST_F(MainSceneTest, ADownloadedHeadPictureReplacesTheDefaultAt93PercentOfTheButton) {
    MainScene* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    engine::Sprite* picture = menu->headSprite();
    ASSERT_NE(picture->getFilePath().find("DefaultHead.png"), std::string::npos);
    // Size and scale of the default picture are kept to tell a real change from none.
    const engine::Size defaultSize = picture->getContentSize();
    const float defaultScale = picture->getScale();

    // another file changes nothing
    const DataFileInfo other = recordHead("cover-9", "Cloud.png");
    // Called on another thread, as a download worker would. The join makes sure the call has
    // returned before deliver runs the frames.
    std::thread([menu, other] { menu->refreshSource(other); }).join();
    deliver();
    EXPECT_NE(picture->getFilePath().find("DefaultHead.png"), std::string::npos);
    EXPECT_FLOAT_EQ(picture->getScale(), defaultScale);
    // The personal centre is not told of files that are not the user's head either.
    EXPECT_TRUE(m_center->heads.empty());

    const DataFileInfo head = recordHead("head-1", "Cloud.png");
    std::thread([menu, head] { menu->refreshSource(head); }).join();
    // the picture changes on the main thread only
    EXPECT_NE(picture->getFilePath().find("DefaultHead.png"), std::string::npos);
    deliver();
    EXPECT_NE(picture->getFilePath().find("head-1.png"), std::string::npos);
    // If both pictures were equally high, the old scale would still fit and the next check could
    // not show that it was worked out anew.
    ASSERT_NE(picture->getContentSize().height, defaultSize.height);
    EXPECT_NEAR(picture->getScale() * picture->getContentSize().height,
                0.93f * menu->headButton()->getContentSize().height, 0.01);
    // Exactly one entry: the menu passes the new picture on to the personal centre once.
    EXPECT_EQ(m_center->heads, std::vector<std::string>{"head-1.png"});
}

TEST_F(MainSceneTest, ADownloadFinishingWhileTheMenuIsMadeReachesItWhole) {
    // Only the view setup is wanted from this menu, which is replaced at once by an empty scene.
    ASSERT_NE(openMenu(), nullptr);  // the view
    m_director->replaceScene(engine::Scene::create());
    m_director->runFrames(1);
    const DataFileInfo head = recordHead("head-1", "Cloud.png");
    // A download worker tells the activity scene of its file the moment a new menu becomes
    // it. The worker holds the store until then, so that the menu's init, reading the user
    // next, waits on it and the worker reads the store first: nothing the menu does after
    // becoming the activity scene is ordered before what the worker reads of it.
    for (int round = 0; round < 20; ++round) {
        // The activity scene may already be set, so the worker has to look for one that differs
        // from this. The race depends on timing, hence the twenty rounds.
        BaseScene* before = BaseScene::activityScene();
        std::mutex mutex;
        std::condition_variable changed;
        bool holding = false;
        std::atomic<bool> made{false};
        std::thread worker([&] {
            // The menu must become the activity scene before it first takes this lock. If init
            // read the store earlier, create would wait for the worker and the worker for a new
            // scene, for ever.
            std::unique_lock<std::mutex> store(DataBase::sm_mutex);
            {
                std::lock_guard<std::mutex> lock(mutex);
                holding = true;
            }
            changed.notify_all();
            for (;;) {
                BaseScene* now = BaseScene::activityScene();
                if (now != nullptr && now != before) {
                    // lets the menu's init run on to the store's lock
                    for (int i = 0; i < 2000; ++i) {
                        // Only makes it likely that the other thread has reached the lock; it
                        // orders nothing between the two threads.
                        std::this_thread::yield();
                    }
                    // Released before the refresh, which reads the store itself and could not take
                    // a lock this thread still holds.
                    store.unlock();
                    BaseScene::refreshActivityScene(head);
                    return;
                }
                // Lets the worker leave when create has finished without a new scene being seen;
                // otherwise the join below would never return. The lock is freed on return.
                if (made.load()) {
                    return;
                }
                std::this_thread::yield();
            }
        });
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The menu may only be made once the worker holds the store. The condition is checked
            // under the mutex, so a notification sent before the wait is not lost.
            changed.wait(lock, [&] { return holding; });
        }
        MainScene* menu = MainScene::create();
        made = true;
        worker.join();
        ASSERT_NE(menu, nullptr);
        // No scene runs this menu, so it needs a reference of its own to live through the frames
        // that deliver runs.
        menu->retain();
        deliver();
        // The picture must be right whether the menu found the file in its init or was told of it
        // by the worker.
        EXPECT_NE(menu->headSprite()->getFilePath().find("head-1.png"), std::string::npos)
            << "round " << round;
        menu->release();
        m_director->runFrames(1);
    }
}

TEST_F(MainSceneTest, ADownloadThatLandsAfterTheMenuIsGoneIsDropped) {
    MainScene* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    const DataFileInfo head = recordHead("head-1", "Cloud.png");
    // Keeps the pointer valid for the worker's call after the menu has left the screen.
    menu->retain();
    m_director->replaceScene(engine::Scene::create());
    m_director->runFrames(1);
    std::thread([menu, head] { menu->refreshSource(head); }).join();
    // Given up before deliver, so the function queued by refreshSource runs when nobody here holds
    // the menu any more. It must cope with that and not touch a menu that is gone.
    menu->release();
    deliver();
    EXPECT_EQ(dynamic_cast<MainScene*>(m_director->getRunningScene()), nullptr);
}

}  // namespace
}  // namespace hometest

namespace hometest {
namespace {

TEST_F(MainSceneTest, TheTopRightButtonsKeepToTheVisibleAreaWhereverItBegins) {
    // a 4:3 frame crops the 3:2 design at its sides: the visible area starts right of 0
    m_director->setOpenGLView(engine::GLView::createWithFrameSize("test", {960, 720}));
    m_director->getOpenGLView()->setDesignResolutionSize(480, 320,
                                                         engine::ResolutionPolicy::NoBorder);
    const engine::Vec2 origin = m_director->getVisibleOrigin();
    const engine::Size visible = m_director->getVisibleSize();
    // With an origin of 0 the test would pass even for a menu that ignores the origin.
    ASSERT_GT(origin.x, 1);
    MainScene* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    engine::Button* notices = menu->buttons()[3];
    const float right =
        notices->getPositionX() + notices->getScale() * notices->getContentSize().width / 2;
    // The notices button's edge stays 15 units inside the visible right edge: 26.67 + 426.67 - 15
    // = 438.33. The head button keeps the same margin on the left, at 41.67.
    EXPECT_NEAR(right, origin.x + visible.width - 15, 0.01);
    engine::Button* head = menu->headButton();
    const float left = head->getPositionX() - head->getScale() * head->getContentSize().width / 2;
    EXPECT_NEAR(left, origin.x + 15, 0.01);
}

}  // namespace
}  // namespace hometest

namespace hometest {
namespace {

// The red, green and blue of a frame pixel, summed.
int brightness(uint32_t rgba) {
    // The pixel holds red in its top byte and alpha in its lowest, which is left out. 0x102030ff
    // gives 16 + 32 + 48 = 96; the largest sum is 765.
    return static_cast<int>((rgba >> 24) & 0xff) + static_cast<int>((rgba >> 16) & 0xff) +
           static_cast<int>((rgba >> 8) & 0xff);
}

TEST_F(MainSceneTest, TheOpenSettingsDialogDarkensTheWholeMenuAndClosingLightsItAgain) {
    MainScene* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    engine::CairoRenderer renderer;
    // Pixels are addressed in frame units, not in the design's 480 x 320.
    const engine::Size frame = m_director->getOpenGLView()->getFrameSize();
    // the corners, beyond the panel and the confirm button
    const int corners[][2] = {
        {2, 2},
        {static_cast<int>(frame.width) - 3, 2},
        {2, static_cast<int>(frame.height) - 3},
        {static_cast<int>(frame.width) - 3, static_cast<int>(frame.height) - 3}};
    // Drawn before the dialog opens, as the measure for both later frames.
    renderer.drawFrame(*menu, *m_director->getOpenGLView());
    std::vector<int> before;
    for (const auto& corner : corners) {
        before.push_back(brightness(renderer.pixelAt(corner[0], corner[1])));
    }

    menu->settingsDialog()->show();
    // Longer than the fade of a fifth of a second, so the backdrop is at full strength.
    m_director->advance(0.3);
    renderer.drawFrame(*menu, *m_director->getOpenGLView());
    for (size_t i = 0; i < before.size(); ++i) {
        const int dark = brightness(renderer.pixelAt(corners[i][0], corners[i][1]));
        // black at 0.6 over the menu leaves 40 % of its light
        EXPECT_NEAR(dark, before[i] * 0.4, 12) << i;
    }

    menu->settingsDialog()->hide();
    m_director->advance(0.3);
    renderer.drawFrame(*menu, *m_director->getOpenGLView());
    for (size_t i = 0; i < before.size(); ++i) {
        // Compared exactly, since a hidden backdrop draws nothing: even a faint leftover would
        // show.
        EXPECT_EQ(brightness(renderer.pixelAt(corners[i][0], corners[i][1])), before[i]) << i;
    }
}

}  // namespace
}  // namespace hometest
