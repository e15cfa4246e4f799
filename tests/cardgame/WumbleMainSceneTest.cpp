/*
 * Checks the home scene: its group buttons, the reader and NFC icons, the lifetime of its
 * listeners, the head picture and the lock while the personal centre is open. Events reach it as
 * taps, as reports from the test host and as files announced through
 * `BaseScene::refreshActivityScene`. The user record and the personal centre's route are taken up
 * when the home is created, so a test sets them before that. Reports and announced files are
 * followed by a `settle` before their effect on the home is checked.
 */
#include <gtest/gtest.h>

#include "CardGameFixture.h"

namespace cardgametest {
namespace {

TEST_F(CardGameScenesTest, TheHomeShowsItsButtonsAndOpensTheGroupOfEachTag) {
    auto* home = show(WumbleMainScene::create());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->nfcButton(), nullptr);  // the test host has no NFC until told
    EXPECT_NE(home->blueButton(), nullptr);
    EXPECT_EQ(home->blueButton()->getShownImage(), "wumble_home_icon_blueteeth_no.png");
    for (int tag = 0; tag < WumbleMainScene::kGroupButtonCount; ++tag) {
        ASSERT_NE(home->groupButton(tag), nullptr) << tag;
        EXPECT_EQ(home->groupButton(tag)->getTag(), tag);
    }
    // the row spans the middle 80 % of the width
    const float width = engine::Director::getInstance()->getVisibleSize().width;
    // The middle 80 % is cut into six equal slots with a button at the centre of each. At a width
    // of 1000 a slot is 133.33 wide, so tag 0 is at 100 + 66.67 = 166.67 and tag 5 at 833.33.
    EXPECT_NEAR(home->groupButton(0)->getPositionX(), 0.1f * width + 0.5f * 0.8f * width / 6, 0.01);
    EXPECT_NEAR(home->groupButton(5)->getPositionX(), 0.1f * width + 5.5f * 0.8f * width / 6, 0.01);

    struct {
        int tag;
        const char* group;
    } cases[] = {{4, "worldHistory"}, {5, "historyChronology"}, {0, "animal"}};
    for (const auto& c : cases) {
        // A leftover position of 40 shows that opening a group from the home resets it. A list
        // scene created directly for the same group keeps the value instead.
        WumbleCardListScrollView::s_percentVertical = 40;
        // The running home is looked up in each round, because opening a list and going back
        // replaces the scene and the first pointer may no longer be valid.
        auto* scene = running<WumbleMainScene>();
        ASSERT_NE(scene, nullptr) << c.tag;
        tap(scene->groupButton(c.tag));
        auto* list = running<WumbleCardListScene>();
        ASSERT_NE(list, nullptr) << c.tag;
        EXPECT_EQ(list->getGroupId(), c.group);
        EXPECT_EQ(WumbleCardListScrollView::s_percentVertical, 0);  // starts at the top
        tap(list->backButton());
    }
}

TEST_F(CardGameScenesTest, ProcessWideListenersAreMadeOnceAndTheScenesOwnGoWithIt) {
    // The answer must be set before the home is created, since the NFC button is made only on a
    // phone that supports NFC.
    m_host->setBooleanAnswer(host::kAndroidClass, "whetherSupportNFC", true);
    show(WumbleMainScene::create());
    // The counts are taken with one home alive. They include both the process-wide listeners and
    // the home's own, so equal counts after the second home mean that nothing was added twice and
    // the first home's were removed.
    const size_t blue = BlueDeviceListener::listenerCount();
    const size_t nfc = NFCDeviceListener::listenerCount();
    const size_t phoneBindings = hostCalls("listen");

    auto* second = show(WumbleMainScene::create());
    settle(2);  // the first home is let go
    ASSERT_EQ(running<WumbleMainScene>(), second);
    EXPECT_EQ(BlueDeviceListener::listenerCount(), blue);
    EXPECT_EQ(NFCDeviceListener::listenerCount(), nfc);
    EXPECT_EQ(hostCalls("listen"), phoneBindings + 1);  // the reader is listened to per home
    ASSERT_NE(second->nfcButton(), nullptr);

    // an NFC state report on a host thread changes the icon on the main thread (the state is
    // process-wide: it is switched off first, whatever an earlier case left)
    m_host->fireAndWait(host::natives::kNFCStateChange, {0});
    settle(2);
    EXPECT_EQ(second->nfcButton()->getShownImage(), "wumble_home_icon_nfc_off.png");
    m_host->fireAndWait(host::natives::kNFCStateChange, {1});
    settle(2);
    EXPECT_EQ(second->nfcButton()->getShownImage(), "wumble_home_icon_nfc_on.png");

    show(WumbleBlueScene::create());
    settle(2);
    // the home's own two went with it; the pairing scene has its own reader listener
    EXPECT_EQ(BlueDeviceListener::listenerCount(), blue);
    EXPECT_EQ(NFCDeviceListener::listenerCount(), nfc - 1);
}

TEST_F(CardGameScenesTest, TheReaderIconDisconnectsAConnectedReaderAndElseOpensThePairing) {
    auto* home = show(WumbleMainScene::create());
    m_host->fireAndWait(host::natives::kConnectDeviceStateChange, {0});
    settle(2);
    EXPECT_TRUE(WumbleMainScene::readerConnected());
    EXPECT_EQ(home->blueButton()->getShownImage(), "wumble_home_icon_blueteeth_yes.png");

    // With a reader connected the tap only asks the host to disconnect. The icon changes when the
    // host reports state 1, and after that the same button opens the pairing scene.
    tap(home->blueButton());
    EXPECT_EQ(hostCalls("deconnect"), 1u);
    EXPECT_EQ(running<WumbleMainScene>(), home);

    m_host->fireAndWait(host::natives::kConnectDeviceStateChange, {1});
    settle(2);
    EXPECT_EQ(home->blueButton()->getShownImage(), "wumble_home_icon_blueteeth_no.png");
    tap(home->blueButton());
    EXPECT_NE(running<WumbleBlueScene>(), nullptr);
    EXPECT_EQ(hostCalls("openDevice"), 1u);  // the pairing scene scans
}

TEST_F(CardGameScenesTest, TheHeadPictureIsTheDefaultUntilTheUsersHeadFileArrives) {
    // "head-1" is the id of the user's head file. No file with that id is recorded yet, so the
    // home has to begin with the default picture.
    DataUserInfo user("u1", "Ann", "ann", 1, "", "head-1", "tok", DataUserInfo::Phone, true);
    ASSERT_TRUE(DataTableUser::instance()->insert(user));
    auto* home = show(WumbleMainScene::create());
    ASSERT_NE(home->headPicture(), nullptr);
    const std::string defaultHead =
        engine::FileUtils::getInstance()->fullPathForFilename("DefaultHead.png");
    ASSERT_NE(home->headPicture()->getTexture(), nullptr);
    EXPECT_EQ(home->headPicture()->getTexture()->getPath(), defaultHead);
    ASSERT_NE(home->headPicture()->getProgramState(), nullptr);  // drawn round
    EXPECT_EQ(home->userInfo().userName, "Ann");

    // another file changes nothing
    const DataFileInfo other = recordFile("cover-9", "other.png", "http://x/other.png");
    BaseScene::refreshActivityScene(other);
    settle(2);
    EXPECT_EQ(home->headPicture()->getTexture()->getPath(), defaultHead);

    const DataFileInfo head = recordFile("head-1", "head-1.png", "http://x/head-1.png");
    BaseScene::refreshActivityScene(head);
    settle(2);
    EXPECT_EQ(home->headPicture()->getTexture()->getPath(),
              engine::FileUtils::getInstance()->fullPathForFilename("head-1.png"));
    // 93 % of the button's height
    const float buttonHalf = home->headButton()->getContentSize().height / 2;
    // The picture is scaled to fit, so its drawn height is content height times scale. It must be
    // 0.93 of the button's full height, written here as twice the half.
    EXPECT_NEAR(home->headPicture()->getContentSize().height * home->headPicture()->getScaleY(),
                2 * buttonHalf * 0.93f, 0.01);
}

// The dialog as the account module would give it: shown and hidden at once.
class FakePersonalCenter : public PersonalCenter {
public:
    static FakePersonalCenter* create() {
        auto* dialog = new FakePersonalCenter();
        return engine::finishCreate(dialog, dialog->init());
    }
    void show() override { ++shown; }
    void hide() override {
        if (m_closed) {
            m_closed();
        }
    }
    // File names are kept in order of arrival, so a test can check both which picture was passed
    // on and how often.
    void refreshPersonalHead(const std::string& fileName) override { heads.push_back(fileName); }
    void setCloseCallBack(std::function<void()> callback) override {
        m_closed = std::move(callback);
    }

    int shown = 0;
    std::vector<std::string> heads;

private:
    std::function<void()> m_closed;
};

TEST_F(CardGameScenesTest, WhileThePersonalCentreIsOpenTheHomesButtonsDoNothing) {
    m_routes.personalCenter = [] { return FakePersonalCenter::create(); };
    DataUserInfo user("u1", "Ann", "ann", 1, "", "head-1", "tok", DataUserInfo::Phone, true);
    ASSERT_TRUE(DataTableUser::instance()->insert(user));
    auto* home = show(WumbleMainScene::create());
    // The home has already made its dialog by now, so clearing the route does not affect it and
    // keeps later homes from making one.
    m_routes.personalCenter = nullptr;
    auto* dialog = dynamic_cast<FakePersonalCenter*>(home->personalCenter());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getParent(), home);

    tap(home->headButton());
    EXPECT_EQ(dialog->shown, 1);
    EXPECT_FALSE(home->buttonsEnabled());
    // With the lock on, three kinds of button are tried: a second `show` would raise the count to
    // 2, and either of the others would replace the running scene.
    tap(home->headButton());
    tap(home->blueButton());
    tap(home->groupButton(2));
    settle(2);
    EXPECT_EQ(dialog->shown, 1);
    EXPECT_EQ(running<WumbleMainScene>(), home);

    // the profile was edited: the name follows when the dialog closes
    user.userName = "Bea";
    ASSERT_TRUE(DataTableUser::instance()->update(user));
    dialog->hide();
    EXPECT_TRUE(home->buttonsEnabled());
    EXPECT_EQ(home->nameLabel()->getString(), "Bea");
    EXPECT_EQ(home->userInfo().userName, "Bea");

    // a new head picture reaches the dialog too
    const DataFileInfo head = recordFile("head-1", "head-1.png", "http://x/head-1.png");
    BaseScene::refreshActivityScene(head);
    settle(2);
    EXPECT_EQ(dialog->heads, (std::vector<std::string>{"head-1.png"}));

    // Button 2, which did nothing under the lock, now opens its group, so closing the dialog has
    // really given the buttons back.
    tap(home->groupButton(2));
    auto* list = running<WumbleCardListScene>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getGroupId(), "astronomy");
}

TEST_F(CardGameScenesTest, WithoutAPersonalCentreTheHeadButtonLocksNothing) {
    auto* home = show(WumbleMainScene::create());
    EXPECT_EQ(home->personalCenter(), nullptr);
    // Without a dialog no close callback would ever come to lift a lock, so this tap must leave
    // the buttons enabled.
    tap(home->headButton());
    EXPECT_TRUE(home->buttonsEnabled());
    tap(home->groupButton(1));
    EXPECT_NE(running<WumbleCardListScene>(), nullptr);
}

}  // namespace
}  // namespace cardgametest
