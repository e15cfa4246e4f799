#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/Helpers.h"
#include "app/PersonalCenter.h"
#include "app/TexturePacker.h"
#include "assetgen/AssetPaths.h"
#include "bridge/BlueDeviceListener.h"
#include "bridge/HostCallbacks.h"
#include "bridge/NFCDeviceListener.h"
#include "cardgame/WumbleBlueScene.h"
#include "cardgame/WumbleCardListScene.h"
#include "cardgame/WumbleCardListScrollView.h"
#include "cardgame/WumbleMainScene.h"
#include "cardgame/WumbleUpdateScene.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/Log.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureCache.h"
#include "engine/touch/TouchDispatcher.h"
#include "engine/ui/Button.h"
#include "host/Host.h"
#include "host/NativeMethods.h"
#include "host/TestHost.h"
#include "net/Http.h"
#include "net/Md5.h"
#include "net/WorkerThreads.h"
#include "store/DataTableCardBatch.h"
#include "store/DataTableFile.h"
#include "store/DataTableUser.h"
#include "support/FreshTables.h"
#include "../engine/TestImages.h"
#include "support/FakeAppRoutes.h"

namespace {

constexpr const char* kBase = "http://service.test:8080";

// The card game's scenes through the test host and the engine stand-in, with the game's
// sheet loaded as the loading step leaves it.
class CardGameScenesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* director = engine::Director::getInstance();
        director->setOpenGLView(engine::GLView::createWithFrameSize("test", {1280, 720}));
        director->getOpenGLView()->setDesignResolutionSize(1920, 1080,
                                                           engine::ResolutionPolicy::NoBorder);
        m_host = std::make_shared<host::TestHost>();
        host::installHost(m_host);
        hostcallbacks::registerAll();
        Http::registerHostCallbacks();
        Http::setServiceBaseUrl(kBase);
        ASSERT_TRUE((testsupport::freshTables<DataTableCardBatch, DataTableFile, DataTableUser>()));
        auto* files = engine::FileUtils::getInstance();
        m_searchPaths = files->getSearchPaths();
        files->setSearchPaths({assetgen::kAppAssetsDir, writeFilePath()});
        TexturePacker::WumbleMain::addSpriteFramesToCache();
        WumbleUpdateScene::s_cardList.clear();
        WumbleCardListScrollView::s_percentVertical = 0;
        WumbleMainScene::resetScanState();
    }

    void TearDown() override {
        settle();
        engine::Director::getInstance()->end();
        engine::Director::getInstance()->runFrames(1);
        net::WorkerThreads::waitUntilIdle();
        host::installHost(nullptr);
        engine::FileUtils::getInstance()->setSearchPaths(m_searchPaths);
    }

    void settle(int frames = 10) {
        auto* director = engine::Director::getInstance();
        for (int i = 0; i < frames; ++i) {
            m_host->waitIdle();
            net::WorkerThreads::waitUntilIdle();
            director->mainLoop();
        }
    }
    template <typename SceneType>
    SceneType* show(SceneType* scene) {
        EXPECT_NE(scene, nullptr);
        engine::Director::getInstance()->runWithScene(scene);
        settle(2);
        return scene;
    }
    // A tap with press feedback: the click comes once the button has shrunk back.
    void tap(const engine::Node* node) {
        ASSERT_NE(node, nullptr);
        engine::Director::getInstance()->getTouchDispatcher()->tapNode(node);
        engine::Director::getInstance()->advance(0.3);
        settle(2);
    }
    template <typename SceneType>
    SceneType* running() const {
        return dynamic_cast<SceneType*>(engine::Director::getInstance()->getRunningScene());
    }
    size_t hostCalls(const std::string& method) const { return m_host->callsTo(method).size(); }

    // a file on the device recorded under the id
    static DataFileInfo recordFile(const std::string& fileId, const std::string& fileName,
                                   const std::string& sourceUrl) {
        std::ifstream picture(std::string(assetgen::kAppAssetsDir) + "DefaultHead.png",
                              std::ios::binary);
        std::ofstream(fullFilePath(fileName), std::ios::binary) << picture.rdbuf();
        DataFileInfo file;
        file.fileId = fileId;
        file.sourceUrl = sourceUrl;
        file.fileName = fileName;
        file.fileMd5 = "md5";
        EXPECT_TRUE(DataTableFile::instance()->insert(file));
        return file;
    }
    static void cards(const std::string& group, int count, const std::string& coverPrefix = "") {
        auto& list = WumbleUpdateScene::s_cardList[group];
        for (int i = 0; i < count; ++i) {
            DataCardInfo card;
            card.id = group + std::to_string(i);
            card.batchId = group;
            card.rfid = 1000 + i;
            card.coverFileUrl =
                coverPrefix.empty() ? "" : coverPrefix + std::to_string(i) + ".png";
            list.emplace_back(card, DataFileInfo());
        }
    }

    static std::string picture() {
        std::ifstream file(std::string(assetgen::kAppAssetsDir) + "DefaultHead.png", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    testsupport::FakeAppRoutes m_routes;
    std::shared_ptr<host::TestHost> m_host;
    std::vector<std::string> m_searchPaths;
};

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
    EXPECT_NEAR(home->groupButton(0)->getPositionX(), 0.1f * width + 0.5f * 0.8f * width / 6, 0.01);
    EXPECT_NEAR(home->groupButton(5)->getPositionX(), 0.1f * width + 5.5f * 0.8f * width / 6, 0.01);

    struct {
        int tag;
        const char* group;
    } cases[] = {{4, "worldHistory"}, {5, "historyChronology"}, {0, "animal"}};
    for (const auto& c : cases) {
        WumbleCardListScrollView::s_percentVertical = 40;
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
    m_host->setBooleanAnswer(host::kAndroidClass, "whetherSupportNFC", true);
    show(WumbleMainScene::create());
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
    void refreshPersonalHead(const std::string& fileName) override { heads.push_back(fileName); }
    void setCloseCallBack(std::function<void()> callback) override { m_closed = std::move(callback); }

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
    m_routes.personalCenter = nullptr;
    auto* dialog = dynamic_cast<FakePersonalCenter*>(home->personalCenter());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getParent(), home);

    tap(home->headButton());
    EXPECT_EQ(dialog->shown, 1);
    EXPECT_FALSE(home->buttonsEnabled());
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

    tap(home->groupButton(2));
    auto* list = running<WumbleCardListScene>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getGroupId(), "astronomy");
}

TEST_F(CardGameScenesTest, WithoutAPersonalCentreTheHeadButtonLocksNothing) {
    auto* home = show(WumbleMainScene::create());
    EXPECT_EQ(home->personalCenter(), nullptr);
    tap(home->headButton());
    EXPECT_TRUE(home->buttonsEnabled());
    tap(home->groupButton(1));
    EXPECT_NE(running<WumbleCardListScene>(), nullptr);
}

TEST_F(CardGameScenesTest, TheGridFollowsItsCellMaths) {
    cards("ABC", 7);
    auto* grid = WumbleCardListScrollView::createWithSize(engine::Size(1000, 300), "ABC");
    ASSERT_NE(grid, nullptr);
    EXPECT_FLOAT_EQ(grid->cellWidth(), 150);
    EXPECT_FLOAT_EQ(grid->cellHeight(), 204);
    EXPECT_FLOAT_EQ(grid->innerSize().height, 439);
    ASSERT_NE(grid->cardPicture(0), nullptr);
    EXPECT_FLOAT_EQ(grid->cardPicture(0)->getPositionX(), 100);
    EXPECT_FLOAT_EQ(grid->cardPicture(0)->getPositionY(), 439 - 102 - 1 - 11);
    EXPECT_FLOAT_EQ(grid->cardPicture(6)->getPositionX(), 100);
    EXPECT_FLOAT_EQ(grid->cardPicture(6)->getPositionY(), 439 - 306 - 11 - 11);
    EXPECT_FLOAT_EQ(grid->cardPicture(0)->getContentSize().height * grid->cardPicture(0)->getScaleY(),
                    204);

    // taller than its content: the grid stays at the top of the view
    auto* tall = WumbleCardListScrollView::createWithSize(engine::Size(1000, 800), "ABC");
    EXPECT_FLOAT_EQ(tall->cardPicture(0)->getPositionY(), 439 - 102 - 1 + (800 - 439) - 11);

    settle(2);
    EXPECT_TRUE(m_host->downloads().empty());  // cards without a cover URL download nothing

    // a group without cards is an empty grid
    auto* empty = WumbleCardListScrollView::createWithSize(engine::Size(1000, 300), "earth");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->cardPicture(0), nullptr);
}

TEST_F(CardGameScenesTest, TapsOpenTheCardUnderTheirStartAndDragsOrGapsOpenNothing) {
    cards("animal", 7);
    cards("ABC", 7);
    std::vector<std::string> opened;
    m_routes.cardPage = [&opened](const std::string& dir, bool portrait,
                                  const std::string& cardId) -> engine::Scene* {
        opened.push_back(dir + "/" + (portrait ? "portrait" : "landscape") + "/" + cardId);
        return WumbleMainScene::create();  // any scene stands in for the module
    };
    for (const char* group : {"ABC", "animal"}) {
        auto* list = show(WumbleCardListScene::createScene(group));
        ASSERT_NE(list, nullptr);
        auto* grid = list->grid();
        // world point of a grid point
        auto at = [grid](float x, float y) { return grid->convertToWorldSpace(engine::Vec2(x, y)); };
        const float top = grid->getContentSize().height;
        const float cw = grid->cellWidth();
        auto* touches = engine::Director::getInstance()->getTouchDispatcher();

        struct {
            float x;
            float moved;
            bool opens;
        } cases[] = {
            {15 + 5, 0, false},         // the gap left of the first column
            {15 + 10 + 1, 0, true},     // column 0
            {15 + 10 + 1, 2.0f, false}, // a drag
            {15 + 10 + 1, 1.9f, true},  // still a tap
            {15 + (cw + 10) * 6 + 1, 0, false},  // right of the last column
        };
        for (const auto& c : cases) {
            opened.clear();
            const engine::Vec2 start = at(c.x, top - 11 - 5);
            touches->touchBegan(1, start);
            touches->touchEnded(1, engine::Vec2(start.x + c.moved, start.y));
            EXPECT_EQ(!opened.empty(), c.opens) << group << " x " << c.x << " moved " << c.moved;
        }
        // below the last card of the second row: nothing
        opened.clear();
        touches->tap(at(15 + (cw + 10) * 3 + 5, top - 11 - grid->cellHeight() - 10 - 5), 1);
        EXPECT_TRUE(opened.empty());
        // second row, first column: card 6
        touches->tap(at(15 + 10 + 1, top - 11 - grid->cellHeight() - 10 - 5), 1);
        ASSERT_EQ(opened.size(), 1u);
        const bool animal = std::string(group) == "animal";
        EXPECT_EQ(opened[0], std::string(group) + (animal ? "/portrait/" : "/landscape/") + group + "6");
        EXPECT_EQ(hostCalls("ChangePort") > 0, animal) << group;
        settle(2);
    }
}

TEST_F(CardGameScenesTest, ACardWithoutAPageLeavesTheListInLandscape) {
    cards("animal", 1);
    auto* list = show(WumbleCardListScene::createScene("animal"));
    list->grid()->onTouched(0);  // no page creator installed
    settle(2);
    EXPECT_EQ(running<WumbleCardListScene>(), list);
    EXPECT_EQ(hostCalls("ChangePort"), 1u);
    EXPECT_EQ(hostCalls("ChangeLand"), 1u);
}

TEST_F(CardGameScenesTest, CoversDownloadOneAfterTheOtherAndLeavingStopsThem) {
    cards("earth", 3, std::string(kBase) + "/covers/e");
    for (int i = 0; i < 3; ++i) {
        m_host->serveFile(std::string(kBase) + "/covers/e" + std::to_string(i) + ".png", picture());
    }
    m_host->holdReplies(true);
    auto* list = show(WumbleCardListScene::createScene("earth"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(m_host->downloads().size(), 1u);  // one at a time
    EXPECT_EQ(WumbleCardListScrollView::runningDownloads(), 1u);

    m_host->releaseReplies();
    m_host->waitIdle();
    net::WorkerThreads::waitUntilIdle();
    EXPECT_EQ(m_host->downloads().size(), 2u);  // the next starts from the completion
    EXPECT_EQ(m_host->downloads()[1].url, std::string(kBase) + "/covers/e1.png");

    // leaving with the second running: its completion changes nothing, starts nothing
    tap(list->backButton());
    ASSERT_NE(running<WumbleMainScene>(), nullptr);
    EXPECT_EQ(WumbleCardListScrollView::cancelledDownloads(), 1u);
    m_host->releaseReplies();
    m_host->waitIdle();
    net::WorkerThreads::waitUntilIdle();
    settle(2);
    EXPECT_EQ(m_host->downloads().size(), 2u);
    EXPECT_EQ(WumbleCardListScrollView::cancelledDownloads(), 0u);
    EXPECT_EQ(WumbleCardListScrollView::runningDownloads(), 0u);
    m_host->holdReplies(false);

    // the covers fetched show at once on the next visit, without a download
    const size_t before = m_host->downloads().size();
    auto* again = show(WumbleCardListScene::createScene("earth"));
    EXPECT_EQ(m_host->downloads().size(), before + 1);  // only the third
    const std::string placeholder =
        engine::FileUtils::getInstance()->fullPathForFilename(WumbleCardListScrollView::kPlaceholder);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_NE(again->grid()->cardPicture(i)->getTexture(), nullptr);
        EXPECT_NE(again->grid()->cardPicture(i)->getTexture()->getPath(), placeholder) << i;
    }
}

TEST_F(CardGameScenesTest, AGridLetGoWithoutLeavingByItsButtonsIsNotReachedByItsDownload) {
    cards("earth", 2, std::string(kBase) + "/covers/g");
    m_host->serveFile(std::string(kBase) + "/covers/g0.png", picture());
    m_host->serveFile(std::string(kBase) + "/covers/g1.png", picture());
    m_host->holdReplies(true);
    {
        auto* grid = WumbleCardListScrollView::createWithSize(engine::Size(600, 300), "earth");
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(WumbleCardListScrollView::runningDownloads(), 1u);
    }
    settle(2);  // the grid had no parent: the frame lets it go, as another scene would
    EXPECT_EQ(WumbleCardListScrollView::cancelledDownloads(), 1u);
    m_host->releaseReplies();
    m_host->holdReplies(false);
    settle(3);
    EXPECT_EQ(m_host->downloads().size(), 1u);  // nothing further was started
    EXPECT_EQ(WumbleCardListScrollView::cancelledDownloads(), 0u);
}

TEST_F(CardGameScenesTest, AFailedCoverKeepsItsPlaceholderAndTheNextOneLoads) {
    cards("ABC", 2, std::string(kBase) + "/covers/b");
    m_host->serveFile(std::string(kBase) + "/covers/b1.png", "png");  // b0 is not served
    show(WumbleCardListScene::createScene("ABC"));
    settle(5);
    ASSERT_EQ(m_host->downloads().size(), 2u);
    EXPECT_TRUE(DataTableFile::instance()->findBySourceUrl(std::string(kBase) + "/covers/b0.png")
                    .fileId.empty());
    EXPECT_FALSE(DataTableFile::instance()->findBySourceUrl(std::string(kBase) + "/covers/b1.png")
                     .fileId.empty());
}

TEST_F(CardGameScenesTest, ACoverTooLargeForThePhoneKeepsItsPlaceholder) {
    // small on disk, 128 MB once decoded
    enginetest::PngFixture huge;
    huge.width = 8192;
    huge.height = 4096;
    huge.colourType = PNG_COLOR_TYPE_GRAY;
    huge.bitDepth = 1;
    huge.rows.assign(4096, std::vector<uint8_t>(1024, 0x55));
    cards("ABC", 2, std::string(kBase) + "/covers/h");
    recordFile("cover-h0", "h0.png", std::string(kBase) + "/covers/h0.png");
    ASSERT_TRUE(enginetest::writePngFixture(fullFilePath("h0.png"), huge));
    m_host->serveFile(std::string(kBase) + "/covers/h0.png", "png");
    m_host->serveFile(std::string(kBase) + "/covers/h1.png", picture());
    auto* scene = show(WumbleCardListScene::createScene("ABC"));
    settle(5);
    const std::string placeholder =
        engine::FileUtils::getInstance()->fullPathForFilename(WumbleCardListScrollView::kPlaceholder);
    ASSERT_NE(scene->grid()->cardPicture(0)->getTexture(), nullptr);
    EXPECT_EQ(scene->grid()->cardPicture(0)->getTexture()->getPath(), placeholder);
    // the next cover still comes
    ASSERT_NE(scene->grid()->cardPicture(1)->getTexture(), nullptr);
    EXPECT_NE(scene->grid()->cardPicture(1)->getTexture()->getPath(), placeholder);
}

TEST_F(CardGameScenesTest, TwoCardsSharingACoverDownloadItOnce) {
    auto& list = WumbleUpdateScene::s_cardList["ABC"];
    for (int i = 0; i < 3; ++i) {
        DataCardInfo card;
        card.id = "s" + std::to_string(i);
        card.coverFileUrl = std::string(kBase) + "/covers/shared.png";
        list.emplace_back(card, DataFileInfo());
    }
    m_host->serveFile(std::string(kBase) + "/covers/shared.png", "png");
    auto* scene = show(WumbleCardListScene::createScene("ABC"));
    settle(5);
    EXPECT_EQ(m_host->downloads().size(), 1u);
    EXPECT_EQ(scene->grid()->queuedCovers(), 0u);
}

// A cover is the picture of the card's digest: one the maker replaced at the same URL is
// fetched again and shown, one that is still the card's is not fetched.
TEST_F(CardGameScenesTest, ACoverReplacedAtItsUrlIsFetchedAgainAndShown) {
    const std::string served = picture();
    WS_TOOLS::md5 digest;
    digest.update(served.data(), served.size());
    digest.final();
    const std::string servedMd5 = digest.toString();
    std::string upperMd5 = servedMd5;
    for (char& c : upperMd5) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    struct {
        const char* what;
        std::string recordedMd5;
        bool fetched;
    } cases[] = {
        {"the maker replaced the picture", "0123456789abcdef0123456789abcdef", true},
        {"the recorded picture is the card's", servedMd5, false},
        {"the card's digest in capitals", upperMd5, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string url = std::string(kBase) + "/covers/r" + std::to_string(index) + ".png";
        const std::string oldName = "old-r" + std::to_string(index) + ".png";
        DataFileInfo old = recordFile("old-" + std::to_string(index), oldName, url);
        old.fileMd5 = c.recordedMd5;
        ASSERT_TRUE(DataTableFile::instance()->update(old));
        ++index;

        WumbleUpdateScene::s_cardList.clear();
        WumbleUpdateScene::s_cardList["earth"].emplace_back(
            DataCardInfo("r", "earth", 7, url, servedMd5), DataFileInfo());
        m_host->serveFile(url, served);
        const size_t before = m_host->downloads().size();
        auto* list = show(WumbleCardListScene::createScene("earth"));
        settle(5);

        EXPECT_EQ(m_host->downloads().size() - before, c.fetched ? 1u : 0u);
        const DataFileInfo shown = DataTableFile::instance()->findBySourceUrl(url);
        ASSERT_FALSE(shown.fileId.empty());
        EXPECT_EQ(shown.fileName != oldName, c.fetched);
        EXPECT_TRUE(Http::md5Matches(shown.fileMd5, servedMd5));
        EXPECT_EQ(engine::FileUtils::getInstance()->isFileExist(fullFilePath(oldName)), !c.fetched);
        ASSERT_NE(list->grid()->cardPicture(0)->getTexture(), nullptr);
        EXPECT_EQ(list->grid()->cardPicture(0)->getTexture()->getPath(),
                  engine::FileUtils::getInstance()->fullPathForFilename(shown.fileName));
    }
}

TEST_F(CardGameScenesTest, TheScrollPositionIsKeptForTheNextVisit) {
    cards("ABC", 60);
    auto* list = show(WumbleCardListScene::createScene("ABC"));
    auto* grid = list->grid();
    auto* touches = engine::Director::getInstance()->getTouchDispatcher();
    const engine::Vec2 start = grid->convertToWorldSpace(engine::Vec2(50, 50));
    touches->touchBegan(1, start);
    touches->touchMoved(1, engine::Vec2(start.x, start.y + 200));
    touches->touchEnded(1, engine::Vec2(start.x, start.y + 200));
    const float kept = WumbleCardListScrollView::s_percentVertical;
    EXPECT_GT(kept, 0);
    EXPECT_NEAR(grid->getScrolledPercentVertical(), kept, 0.01);

    auto* again = show(WumbleCardListScene::createScene("ABC"));
    settle(2);
    EXPECT_NEAR(again->grid()->getScrolledPercentVertical(), kept, 0.01);
}

TEST_F(CardGameScenesTest, ThePairingSceneListsEachDeviceOnceAndConnectsTheOneTapped) {
    show(WumbleMainScene::create());  // the pairing scene is opened from the home
    auto* pairing = show(WumbleBlueScene::create());
    ASSERT_NE(pairing, nullptr);
    EXPECT_EQ(hostCalls("openDevice"), 1u);
    for (int i = 0; i < 3; ++i) {
        m_host->fireAndWait(host::natives::kScanedDevice, {std::string("AA:01"), std::string("Reader one")});
    }
    m_host->fireAndWait(host::natives::kScanedDevice, {std::string("AA:02"), std::string("Reader two")});
    m_host->fireAndWait(host::natives::kScanedDevice, {std::string("AA:03"), std::string("Reader three")});
    settle(2);
    ASSERT_EQ(pairing->deviceIds(), (std::vector<std::string>{"AA:01", "AA:02", "AA:03"}));
    for (size_t tag = 0; tag < 3; ++tag) {
        ASSERT_NE(pairing->deviceButton(tag), nullptr);
        EXPECT_EQ(pairing->deviceButton(tag)->getTag(), static_cast<int>(tag));
    }

    // the spots are random and may overlap: set apart, so that the tap finds the button meant
    const float apart = pairing->deviceButton(0)->getBoundingBox().size.width + 20;
    for (size_t tag = 0; tag < 3; ++tag) {
        pairing->deviceButton(tag)->setPosition(60 + apart * static_cast<float>(tag), 60);
    }
    tap(pairing->deviceButton(1));
    const auto connects = m_host->callsTo("connect");
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].arguments, (std::vector<std::string>{"AA:02"}));
    EXPECT_EQ(hostCalls("stopScan"), 1u);

    m_host->fireAndWait(host::natives::kConnectDeviceStateChange, {1});  // failed
    settle(2);
    EXPECT_EQ(running<WumbleBlueScene>(), pairing);
    EXPECT_EQ(pairing->deviceIds().size(), 3u);

    m_host->fireAndWait(host::natives::kConnectDeviceStateChange, {0});
    settle(2);
    auto* home = running<WumbleMainScene>();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->blueButton()->getShownImage(), "wumble_home_icon_blueteeth_yes.png");
}

TEST_F(CardGameScenesTest, ThePairingBackButtonReturnsHomeAndStopsTheScan) {
    auto* pairing = show(WumbleBlueScene::create());
    tap(pairing->backButton());
    EXPECT_NE(running<WumbleMainScene>(), nullptr);
    EXPECT_EQ(hostCalls("stopScan"), 1u);
}

}  // namespace
