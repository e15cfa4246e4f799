/*
 * Drives the personal centre dialog with taps, direct edits and simulated time, then checks the
 * sprites and positions it shows, the row in the user table and the requests that reached the test
 * host. A dialog reads its user when it is made, so the row and the token are stored first, and
 * the dialog is then added to the running scene. Edits are made between show() and hide(), and
 * settle() comes before a test reads what a save or sign-out has sent.
 */
#include <filesystem>
#include <thread>

#include "AccountFixture.h"
#include "account/DialogPersonalCenterLayer.h"
#include "account/LoginScene.h"
#include "app/TexturePackerDialog.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Scene.h"
#include "engine/nodes/Sprite.h"
#include "engine/textures/SpriteFrame.h"
#include "engine/textures/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"

namespace {

using accounttest::AccountTest;

class PersonalCenterTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // The sheet must be in the cache before open() is called, because create() gives null
        // without it.
        TexturePacker::Dialog::addSpriteFramesToCache();
        m_scene = engine::Scene::create();
        m_director->runWithScene(m_scene);
        m_director->runFrames(1);
    }

    // Stores the user "u-1", sets the request token to match, then makes the dialog and adds it to
    // m_scene. It can be called again in one test with another sex or login type.
    DialogPersonalCenterLayer* open(DataUserInfo::LoginType type, unsigned int sex = 0) {
        DataUserInfo user("u-1", "Ann", "13800138000", sex, "", "", "tok-1", type, true);
        // On a second call the row may still be there, so update() takes over when insert()
        // reports false.
        EXPECT_TRUE(DataTableUser::instance()->insert(user) ||
                    DataTableUser::instance()->update(user));
        Http::token.set("tok-1");
        auto* dialog = DialogPersonalCenterLayer::create();
        EXPECT_NE(nullptr, dialog);
        m_scene->addChild(dialog);
        return dialog;
    }

    // Time moves on 0.1 seconds after the tap, which starts an animation but may not finish it.
    // Tests that check the end state advance by another 0.3.
    void tap(const engine::Node* node) {
        m_director->getTouchDispatcher()->tapNode(node);
        m_director->advance(0.1);
    }

    // Compares frame objects by address, not by name: the sprite must hold the very frame that the
    // cache returns for that name. A null sprite gives false, so the test fails without a crash.
    static bool shows(const engine::Sprite* sprite, const std::string& frame) {
        return sprite != nullptr &&
               sprite->getSpriteFrame() ==
                   engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    }

    // The scene open() adds dialogs to. A test that leaves it for another scene has to put a new
    // running scene here before it calls open() again.
    engine::Scene* m_scene = nullptr;
};

TEST_F(PersonalCenterTest, OpeningAndClosingWithoutEditsSendsNothing) {
    auto* dialog = open(DataUserInfo::Phone);
    int closed = 0;
    // Counts the calls, so that a callback run twice for one closing would fail the test too.
    dialog->setCloseCallBack([&] { ++closed; });
    EXPECT_FALSE(dialog->panel()->isVisible());
    dialog->show();
    m_director->advance(0.3);
    EXPECT_TRUE(dialog->panel()->isVisible());
    EXPECT_EQ(255, dialog->backdrop()->getOpacity());
    EXPECT_EQ(dialog->nameFieldShownPosition(), dialog->nameField()->getPosition());
    // Nothing was edited, so the save button only closes the dialog. The tap's 0.1 seconds and the
    // 0.3 after it cover the closing animation.
    tap(dialog->saveButton());
    m_director->advance(0.3);
    settle();
    EXPECT_EQ(1, closed);
    EXPECT_FALSE(dialog->panel()->isVisible());
    EXPECT_FALSE(dialog->backdrop()->isVisible());
    EXPECT_EQ(dialog->nameFieldHiddenPosition(), dialog->nameField()->getPosition());
    // Looks at the whole request list, so a request to any path would fail here.
    EXPECT_TRUE(m_host->requests().empty());
}

TEST_F(PersonalCenterTest, EveryChangedProfileIsSentEvenWhenItWasSentBefore) {
    m_host->setDefaultAnswer({true, R"({"success":true,"data":null})"});
    auto* dialog = open(DataUserInfo::Phone, 2);
    dialog->show();
    // Sex 2 selects neither radio, so this tap is a real change, from 2 to 1.
    tap(dialog->boyButton());
    dialog->hide();
    settle();
    auto sent = requestsTo("/user/update.do");
    ASSERT_EQ(1u, sent.size());
    // Both fields are sent although only the sex was changed.
    EXPECT_EQ("userId=u-1&userName=Ann&userSex=1", sent[0].body);
    EXPECT_EQ(1u, DataTableUser::instance()->getActivation().userSex);

    // The last "Bea" gives the same body as the first one. It must still be sent, because the
    // stored name is "Ann" again by then: a change is measured against the last saved profile, not
    // against everything sent before.
    for (const char* name : {"Bea", "Ann", "Bea"}) {
        dialog->show();
        dialog->nameField()->setText(name);
        dialog->hide();
        settle();
    }
    sent = requestsTo("/user/update.do");
    // One request for the sex and three for the names.
    ASSERT_EQ(4u, sent.size());
    EXPECT_EQ("userId=u-1&userName=Bea&userSex=1", sent[3].body);
    EXPECT_EQ("Bea", DataTableUser::instance()->getActivation().userName);
}

TEST_F(PersonalCenterTest, SavingChangesOnlyTheNameAndSexOfTheStoredRow) {
    m_host->setDefaultAnswer({true, R"({"success":true,"data":null})"});
    struct Case {
        const char* edit;  // "name" or "sex"
        std::string name;
        unsigned int sex;
    } cases[] = {{"name", "Bea", 0}, {"sex", "Ann", 1}};
    for (const auto& c : cases) {
        auto* dialog = open(DataUserInfo::Phone);
        // the head picture comes after the dialog read the user, as the sign-in's download does
        DataUserInfo stored = DataTableUser::instance()->find("u-1");
        // The dialog was made while headImg was still empty. A save that wrote back the dialog's
        // whole copy of the user would erase this value, so the save has to start from the stored
        // row.
        stored.headImg = "head-file-1";
        ASSERT_TRUE(DataTableUser::instance()->update(stored));
        dialog->show();
        if (std::string(c.edit) == "name") {
            dialog->nameField()->setText(c.name);
        } else {
            tap(dialog->boyButton());
        }
        dialog->hide();
        settle();
        const DataUserInfo saved = DataTableUser::instance()->getActivation();
        EXPECT_EQ("u-1", saved.userId) << c.edit;
        EXPECT_EQ(c.name, saved.userName) << c.edit;
        EXPECT_EQ(c.sex, saved.userSex) << c.edit;
        EXPECT_EQ("head-file-1", saved.headImg) << c.edit;
        EXPECT_EQ("tok-1", saved.token) << c.edit;
        // The dialog and its row both go, so the next case starts with a fresh insert and no
        // second dialog in the scene.
        dialog->removeFromParent();
        ASSERT_TRUE(DataTableUser::instance()->remove("u-1"));
    }
    EXPECT_EQ(2u, requestsTo("/user/update.do").size());
}

// Sex 0 lights the girl radio in orange and 1 the boy radio in blue, while 2 leaves both normal.
TEST_F(PersonalCenterTest, SexRadios) {
    struct Case {
        unsigned int sex;
        const std::string& girl;
        const std::string& boy;
    } cases[] = {
        {0, TexturePacker::Dialog::redioButtonSelectedOrange,
         TexturePacker::Dialog::redioButtonNormal},
        {1, TexturePacker::Dialog::redioButtonNormal,
         TexturePacker::Dialog::redioButtonSelectedBlue},
        {2, TexturePacker::Dialog::redioButtonNormal, TexturePacker::Dialog::redioButtonNormal},
    };
    for (const auto& c : cases) {
        auto* dialog = open(DataUserInfo::Phone, c.sex);
        EXPECT_TRUE(shows(dialog->girlRadio(), c.girl)) << c.sex;
        EXPECT_TRUE(shows(dialog->boyRadio(), c.boy)) << c.sex;
    }
}

// The value 7 matches none of the three named types and is expected to fall back to the WeChat
// icon.
TEST_F(PersonalCenterTest, AccountIcons) {
    struct Case {
        DataUserInfo::LoginType type;
        const std::string& icon;
    } cases[] = {
        {DataUserInfo::Phone, TexturePacker::Dialog::loginByPhone},
        {DataUserInfo::WeChat, TexturePacker::Dialog::loginByWeChat},
        {DataUserInfo::SinaWeibo, TexturePacker::Dialog::loginByXinlang},
        {static_cast<DataUserInfo::LoginType>(7), TexturePacker::Dialog::loginByWeChat},
    };
    for (const auto& c : cases) {
        auto* dialog = open(c.type);
        EXPECT_TRUE(shows(dialog->accountIcon(), c.icon)) << c.type;
    }
}

TEST_F(PersonalCenterTest, AQuickShowAndHideMovesTheNameFieldOnce) {
    auto* dialog = open(DataUserInfo::Phone);
    dialog->show();
    // At 0.05 seconds the opening move is still running when hide() is called.
    m_director->advance(0.05);
    dialog->hide();
    // hide() has to stop the opening move before it starts its own. With two moves running, both
    // would set the position and the field could end in the wrong place.
    EXPECT_EQ(1u, dialog->nameField()->getNumberOfRunningActions());
    m_director->advance(0.3);
    EXPECT_EQ(dialog->nameFieldHiddenPosition(), dialog->nameField()->getPosition());
}

TEST_F(PersonalCenterTest, SigningOutReachesTheServiceEachTimeAndOpensTheLoginScene) {
    m_host->setDefaultAnswer({true, R"({"success":true,"data":null})"});
    for (auto type : {DataUserInfo::WeChat, DataUserInfo::Phone}) {
        // The records are static and outlast a round, so without this the phone round would still
        // see the WeChat round's call.
        sharesdk::ShareSdk::clearRecords();
        auto* dialog = open(type);
        dialog->show();
        m_director->advance(0.3);
        tap(dialog->signOutRow());
        // Checked before settle(): the user is signed out locally at once, whatever the service
        // answers later.
        EXPECT_FALSE(LoginScene::isLogined());
        EXPECT_EQ("", Http::token.get());
        const auto calls = sharesdk::ShareSdk::calls();
        EXPECT_EQ(type == DataUserInfo::WeChat ? std::vector<std::string>{"cancelAuthorize 22"}
                                               : std::vector<std::string>{},
                  calls);
        settle();
        ASSERT_NE(nullptr, dynamic_cast<LoginScene*>(m_director->getRunningScene()));
        // The login scene is running now, so the next open() needs a new running scene to add its
        // dialog to.
        m_scene = engine::Scene::create();
        m_director->replaceScene(m_scene);
        m_director->runFrames(1);
    }
    const auto sent = requestsTo("/user/auth/logout.do");
    ASSERT_EQ(2u, sent.size());
    // The request still carries the old token although Http::token was already empty right after
    // the tap, so the token has to be taken before it is cleared.
    EXPECT_EQ("tok-1", sent[1].token);
}

TEST_F(PersonalCenterTest, ANewHeadPictureFromAnotherThreadReplacesTheDefault) {
    auto* dialog = open(DataUserInfo::Phone);
    const std::string fileName = "head-test.png";
    // copy_file() without options throws when the target exists, so a copy left by an earlier run
    // is removed first.
    engine::FileUtils::getInstance()->removeFile(fullFilePath(fileName));
    std::filesystem::copy_file(std::string(assetgen::kAppAssetsDir) + "/DefaultHead.png",
                               fullFilePath(fileName));
    // join() ensures the call has returned before the main thread runs the frame that puts the new
    // picture in place.
    std::thread([dialog, fileName] { dialog->refreshPersonalHead(fileName); }).join();
    m_director->runFrames(1);
    const float height = dialog->headPicture()->getContentSize().height;
    const float half = dialog->headButton()->getContentSize().height / 2;
    // The picture is scaled to 93 percent of the button's height. With a button 100 high and a
    // picture 200 high, half is 50 and the scale is 46.5 / 100 = 0.465, which draws the picture 93
    // high.
    EXPECT_FLOAT_EQ(half * 0.93f / (height / 2), dialog->headPicture()->getScale());
}

}  // namespace

namespace {

// A dialog that cannot be built is none: the scenes that show it then open nothing.
TEST_F(PersonalCenterTest, WithoutTheDialogSheetThereIsNoDialog) {
    // SetUp() loaded the sheet, so it is taken out first. The second create() shows that a failed
    // attempt does not block a later one.
    TexturePacker::Dialog::removeSpriteFramesFromCache();
    EXPECT_EQ(nullptr, DialogPersonalCenterLayer::create());
    TexturePacker::Dialog::addSpriteFramesToCache();
    EXPECT_NE(nullptr, DialogPersonalCenterLayer::create());
}

}  // namespace
