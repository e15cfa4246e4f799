#include <gtest/gtest.h>

#include <sqlite3.h>

#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Helpers.h"
#include "assetgen/AssetPaths.h"
#include "bridge/HostCallbacks.h"
#include "bridge/NetWorkStateListener.h"
#include "cardgame/WumbleMainScene.h"
#include "cardgame/WumbleUpdateScene.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/nodes/Scene.h"
#include "engine/textures/TextureCache.h"
#include "host/NativeMethods.h"
#include "host/TestHost.h"
#include "net/Http.h"
#include "net/WorkerThreads.h"
#include "store/DataBase.h"
#include "store/DataTableCard.h"
#include "store/DataTableCardAudio.h"
#include "store/DataTableCardBatch.h"
#include "store/DataTableFile.h"
#include "store/DataTableKeyValue.h"
#include "store/DataTableUser.h"
#include "store/DataTableWebServiceDataCache.h"
#include "support/FreshTables.h"

namespace {

constexpr const char* kBase = "http://service.test:8080";
constexpr long kNow = 1'700'000'000;

std::string url(const std::string& path) {
    return std::string(kBase) + path;
}

std::string envelope(const std::string& data) {
    return R"({"success":true,"code":"","msg":"","data":)" + data + "}";
}

struct FirstGroupCard {
    std::string id;
    std::string owner;
    int rfid;
    std::string cover;  // attUrl; empty: no coverImage object
};
struct OtherCard {
    std::string id;
    std::string group;
    int rfid;
    std::string iconPath;
};

std::string firstGroupAnswer(const std::vector<FirstGroupCard>& cards) {
    std::string data = "[";
    for (const auto& card : cards) {
        if (data.size() > 1) {
            data += ",";
        }
        data += R"({"resourceId":")" + card.id + R"(","ownerId":")" + card.owner + R"(","rfId":)" +
                std::to_string(card.rfid) + R"(,"attSize":1,"coverImage":)" +
                (card.cover.empty()
                     ? std::string("null")
                     : R"({"attUrl":")" + card.cover + R"(","md5":"m-)" + card.id + R"("})") +
                "}";
    }
    return envelope(data + "]");
}

std::string otherGroupAnswer(const std::vector<OtherCard>& cards) {
    std::string data = "[";
    for (const auto& card : cards) {
        if (data.size() > 1) {
            data += ",";
        }
        data += R"({"cardId":")" + card.id + R"(","cardType":")" + card.group + R"(","rfId":)" +
                std::to_string(card.rfid) + R"(,"iconPath":")" + card.iconPath +
                R"(","iconMd5":"i-)" + card.id + R"("})";
    }
    return envelope(data + "]");
}

// The update scene through the test host: a fresh store, the engine running the scene,
// answers scripted per endpoint, the clock of the requests fixed.
class UpdateSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::LogBuffer::clear();
        // connectivity is process-wide: each case starts before the host's first report
        NetWorkStateListener::report(NetWorkStateListener::NetUnknown);
        m_host = std::make_shared<host::TestHost>();
        host::installHost(m_host);
        hostcallbacks::registerAll();
        Http::registerHostCallbacks();
        Http::setServiceBaseUrl(kBase);
        Http::setClock([this] { return m_now; });
        ASSERT_TRUE((testsupport::freshTables<DataTableCard, DataTableCardBatch, DataTableCardAudio,
                                              DataTableFile, DataTableUser, DataTableKeyValue,
                                              DataTableWebServiceDataCache>()));
        auto* files = engine::FileUtils::getInstance();
        m_searchPaths = files->getSearchPaths();
        files->setSearchPaths({assetgen::kAppAssetsDir, writeFilePath()});
        WumbleUpdateScene::sm_cardBatchList.clear();
        WumbleUpdateScene::s_cardList.clear();
        WumbleUpdateScene::s_updateed = false;
        serveCatalogue();
    }

    void TearDown() override {
        settle();
        engine::Director::getInstance()->end();
        engine::Director::getInstance()->runFrames(1);
        Http::setClock(nullptr);
        host::installHost(nullptr);
        engine::FileUtils::getInstance()->setSearchPaths(m_searchPaths);
    }

    void setConnectivity(int hostCode) {
        m_host->fireAndWait(host::natives::kNetStateChange, {hostCode});
    }

    // The catalogue: batch B1 usable, B2 not; "animal" has a1 (B1, cover), a2 (B2),
    // a3 (B1, no cover); "ABC" has b1 with an icon path and b2 without one.
    void serveCatalogue() {
        answer(WumbleUpdateScene::sm_cardTypeListApi,
               envelope(R"([{"typeName":"animal","typeDesc":"动物"},)"
                        R"({"typeName":"ABC","typeDesc":null}])"));
        answer(WumbleUpdateScene::sm_batchListApi,
               envelope(R"([{"batchId":"B1","batchDesc":"one","isUsable":true},)"
                        R"({"batchId":"B2","batchDesc":null,"isUsable":false}])"));
        answer(WumbleUpdateScene::sm_cardListApi,
               firstGroupAnswer({{"a1", "B1", 101, "covers/a1.png"},
                                 {"a2", "B2", 102, "covers/a2.png"},
                                 {"a3", "B1", 103, ""}}));
        for (const auto& group : DataCardBatchInfo::s_batchIdList) {
            if (group != "animal") {
                answerGroup(group, otherGroupAnswer({}));
            }
        }
        answerGroup("ABC",
                    otherGroupAnswer({{"b1", "ABC", 201, "/img/b1.png"}, {"b2", "ABC", 202, ""}}));
    }
    void answer(const std::string& path, const std::string& body) {
        m_host->answerRequest(url(path), "", host::TestHost::HttpAnswer{true, body});
    }
    void answerGroup(const std::string& group, const std::string& body) {
        m_host->answerRequest(url(WumbleUpdateScene::sm_cardListApi2), "cardType=" + group,
                              host::TestHost::HttpAnswer{true, body});
    }
    void failEndpoint(const std::string& path) {
        m_host->answerRequest(url(path), "", host::TestHost::HttpAnswer{false, "timed out"});
    }

    WumbleUpdateScene* start() {
        auto* scene = WumbleUpdateScene::create();
        EXPECT_NE(scene, nullptr);
        engine::Director::getInstance()->runWithScene(scene);
        return scene;
    }

    // Runs frames, the host and the answer threads until nothing is left to do.
    void settle(int frames = 200) {
        auto* director = engine::Director::getInstance();
        for (int i = 0; i < frames; ++i) {
            m_host->waitIdle();
            net::WorkerThreads::waitUntilIdle();
            engine::TextureCache::getInstance()->waitForAsyncDecodes();
            director->mainLoop();
        }
    }

    // Only the work handed to the main thread, as the main loop runs it between frames (the
    // autoreleased objects then go too): no frame, no update, no timer.
    void runHandedOverWorkUntilTheHandOver() {
        auto* director = engine::Director::getInstance();
        for (int round = 0; round < 100 && !WumbleUpdateScene::s_updateed; ++round) {
            m_host->waitIdle();
            net::WorkerThreads::waitUntilIdle();
            engine::TextureCache::getInstance()->waitForAsyncDecodes();
            director->getScheduler()->runMainThreadFunctions();
            engine::AutoreleasePool::instance().clear();
        }
    }

    bool gameOpened() const {
        return dynamic_cast<WumbleMainScene*>(engine::Director::getInstance()->getRunningScene()) !=
               nullptr;
    }
    static std::string flag() {
        return DataTableKeyValue::instance()->get(WumbleUpdateScene::s_checkUpdateKey).value;
    }
    static std::string completed() {
        return DataTableKeyValue::instance()->get(WumbleUpdateScene::sm_checkCompletedKey).value;
    }
    std::vector<std::string> requestedPaths() const {
        std::vector<std::string> paths;
        for (const auto& request : m_host->requests()) {
            paths.push_back(request.url.substr(std::string(kBase).size()) +
                            (request.body.empty() ? "" : "?" + request.body));
        }
        return paths;
    }

    // A file on the device recorded under the URL.
    static void recordFile(const std::string& sourceUrl, const std::string& fileName) {
        std::ofstream(fullFilePath(fileName)) << "x";
        DataFileInfo file;
        file.fileId = "id-" + fileName;
        file.sourceUrl = sourceUrl;
        file.fileName = fileName;
        file.fileMd5 = "md5";
        ASSERT_TRUE(DataTableFile::instance()->insert(file));
    }

    std::shared_ptr<host::TestHost> m_host;
    long m_now = kNow;
    std::vector<std::string> m_searchPaths;
};

TEST_F(UpdateSceneTest, AFirstStartMergesTheCatalogueAndOpensTheGame) {
    setConnectivity(1);
    auto* scene = start();
    EXPECT_EQ(flag(), "false");
    EXPECT_EQ(completed(), "");
    EXPECT_EQ(scene->statusText(), "正在检查更新...");
    engine::Director::getInstance()->runFrames(1);  // the group step
    EXPECT_EQ(scene->statusText(), "正在检查卡片批次更新...");
    settle();

    ASSERT_TRUE(gameOpened());
    EXPECT_EQ(flag(), "true");
    EXPECT_EQ(completed(), "true");
    EXPECT_TRUE(WumbleUpdateScene::s_updateed);

    // every group asked, one after the other, after the groups and the batches
    std::vector<std::string> expected = {WumbleUpdateScene::sm_cardTypeListApi,
                                         WumbleUpdateScene::sm_batchListApi,
                                         WumbleUpdateScene::sm_cardListApi};
    for (size_t i = 1; i < DataCardBatchInfo::s_batchIdList.size(); ++i) {
        expected.push_back(std::string(WumbleUpdateScene::sm_cardListApi2) +
                           "?cardType=" + DataCardBatchInfo::s_batchIdList[i]);
    }
    EXPECT_EQ(requestedPaths(), expected);

    EXPECT_EQ(DataTableCardBatch::instance()->find("animal").synopsis, "动物");
    EXPECT_FALSE(DataTableCardBatch::instance()->find("ABC").id.empty());

    struct {
        const char* id;
        bool stored;
        const char* coverUrl;
    } cards[] = {
        {"a1", true, "http://service.test:8080/covers/a1.png"},
        {"a2", false, ""},  // its batch is not usable
        {"a3", true, ""},   // no cover: no URL at all
        {"b1", true, "http://service.test:8080/img/b1.png"},
        {"b2", true, ""},  // an empty icon path is no cover, not the service's root
    };
    for (const auto& c : cards) {
        const DataCardInfo card = DataTableCard::instance()->find(c.id);
        EXPECT_EQ(!card.id.empty(), c.stored) << c.id;
        if (c.stored) {
            EXPECT_EQ(card.coverFileUrl, c.coverUrl) << c.id;
        }
    }
    EXPECT_EQ(DataTableCard::instance()->find("a1").batchId, "animal");
    EXPECT_EQ(DataTableCard::instance()->find(201).id, "b1");

    ASSERT_EQ(WumbleUpdateScene::s_cardList.size(), DataCardBatchInfo::s_batchIdList.size());
    EXPECT_EQ(WumbleUpdateScene::s_cardList["animal"].size(), 2u);
    EXPECT_EQ(WumbleUpdateScene::s_cardList["ABC"].size(), 2u);
    EXPECT_TRUE(WumbleUpdateScene::s_cardList["earth"].empty());
}

// Each step runs as soon as the answers of the one before it are merged: with only the work
// handed to the main thread running (no frame, no update, no timer) the pass goes through every
// request and the covers' loading to the hand-over; the next frame shows the card game home.
TEST_F(UpdateSceneTest, EveryStepRunsAsSoonAsItsPredecessorIsDoneWithoutWaitingForAFrame) {
    recordFile(url("/covers/a1.png"), "a1.png");
    setConnectivity(1);
    auto* director = engine::Director::getInstance();
    start();
    const unsigned long frames = director->getTotalFrames();
    runHandedOverWorkUntilTheHandOver();
    EXPECT_TRUE(WumbleUpdateScene::s_updateed);
    EXPECT_EQ(director->getTotalFrames(), frames);
    EXPECT_EQ(requestedPaths().size(), 2 + DataCardBatchInfo::s_batchIdList.size());
    EXPECT_EQ(WumbleUpdateScene::sm_loadImageList,
              (std::vector<std::string>{"Wumble/WumbleMain.png", "a1.png"}));
    EXPECT_EQ(flag(), "true");
    director->runFrames(1);
    EXPECT_TRUE(gameOpened());
}

// After a sign-in the update scene replaces the running scene, and its pass may be over before
// any frame has switched it in: the card game home then replaces it before it ever ran, and the
// scene, let go at once, is touched no more.
TEST_F(UpdateSceneTest, APassOverBeforeTheSceneEverRanHandsOverToTheHome) {
    setConnectivity(1);
    auto* director = engine::Director::getInstance();
    director->runWithScene(engine::Scene::create());
    director->replaceScene(WumbleUpdateScene::create());
    runHandedOverWorkUntilTheHandOver();
    EXPECT_TRUE(WumbleUpdateScene::s_updateed);
    EXPECT_EQ(flag(), "true");
    director->runFrames(1);
    EXPECT_TRUE(gameOpened());
}

// In the background (no frames) a step waits for the frames to come back, as it did before.
TEST_F(UpdateSceneTest, InTheBackgroundTheNextStepWaitsForTheFrames) {
    setConnectivity(1);
    auto* director = engine::Director::getInstance();
    director->stopAnimation();
    start();
    for (int round = 0; round < 5; ++round) {
        m_host->waitIdle();
        net::WorkerThreads::waitUntilIdle();
        director->mainLoop();
    }
    EXPECT_TRUE(m_host->requests().empty());
    director->startAnimation();
    settle();
    EXPECT_TRUE(gameOpened());
}

TEST_F(UpdateSceneTest, ACardNoLongerOfferedGoesWithItsFilesButItsAudioRowsStay) {
    const std::string coverUrl = url("/covers/old.png");
    const std::string audioUrl = url("/audio/old.mp3");
    ASSERT_TRUE(DataTableCard::instance()->insert(DataCardInfo("old", "animal", 9, coverUrl, "")));
    ASSERT_TRUE(DataTableCard::instance()->insert(DataCardInfo("a2", "animal", 102, "", "")));
    ASSERT_TRUE(DataTableCardAudio::instance()->insert(
        DataCardAudioInfo("au", "old", audioUrl, "m", DataCardAudioInfo::MainAudio)));
    recordFile(coverUrl, "old-cover.png");
    recordFile(audioUrl, "old-audio.mp3");
    recordFile(url("/covers/a1.png"), "a1.png");

    setConnectivity(1);
    start();
    settle();
    ASSERT_TRUE(gameOpened());

    EXPECT_TRUE(DataTableCard::instance()->find("old").id.empty());
    EXPECT_TRUE(DataTableCard::instance()->find("a2").id.empty());  // its batch became unusable
    EXPECT_TRUE(DataTableFile::instance()->findBySourceUrl(coverUrl).fileId.empty());
    EXPECT_TRUE(DataTableFile::instance()->findBySourceUrl(audioUrl).fileId.empty());
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(fullFilePath("old-cover.png")));
    EXPECT_FALSE(DataTableCardAudio::instance()->find("au").id.empty());

    // the cover on the device is loaded and listed with its card
    EXPECT_EQ(WumbleUpdateScene::sm_loadImageList,
              (std::vector<std::string>{"Wumble/WumbleMain.png", "a1.png"}));
    EXPECT_EQ(WumbleUpdateScene::s_cardList["animal"].front().second.fileName, "a1.png");
}

// The loading step takes a recorded cover only while its digest is the card's; a picture the
// maker replaced at the same URL is left for the card list to fetch again.
TEST_F(UpdateSceneTest, ARecordedCoverOfAnotherDigestIsNotLoadedForItsCard) {
    struct {
        const char* what;
        std::string recordedMd5;
        bool loaded;
    } cases[] = {
        {"replaced", "0123456789abcdef0123456789abcdef", false},
        {"the card's", "fedcba9876543210fedcba9876543210", true},
        {"the card's in capitals", "FEDCBA9876543210FEDCBA9876543210", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE((testsupport::freshTables<DataTableFile, DataTableWebServiceDataCache>()));
        DataFileInfo file;
        file.fileId = "cover-a1";
        file.sourceUrl = url("/covers/a1.png");
        file.fileName = "a1-cover.png";
        file.fileMd5 = c.recordedMd5;
        std::ofstream(fullFilePath(file.fileName)) << "x";
        ASSERT_TRUE(DataTableFile::instance()->insert(file));
        answer(
            WumbleUpdateScene::sm_cardListApi,
            envelope(R"([{"resourceId":"a1","ownerId":"B1","rfId":101,"coverImage":)"
                     R"({"attUrl":"covers/a1.png","md5":"fedcba9876543210fedcba9876543210"}}])"));
        setConnectivity(1);
        start();
        settle();
        ASSERT_TRUE(gameOpened());
        ASSERT_EQ(WumbleUpdateScene::s_cardList["animal"].size(), 1u);
        EXPECT_EQ(WumbleUpdateScene::s_cardList["animal"].front().second.fileName,
                  c.loaded ? "a1-cover.png" : "");
        EXPECT_EQ(WumbleUpdateScene::sm_loadImageList.size(), c.loaded ? 2u : 1u);
    }
}

TEST_F(UpdateSceneTest, WithoutANetworkACompletedCheckStartsTheGameFromTheStore) {
    ASSERT_TRUE(DataTableKeyValue::instance()->set(
        DataKeyValueInfo(WumbleUpdateScene::s_checkUpdateKey, true, 0)));
    const long stamped =
        DataTableKeyValue::instance()->get(WumbleUpdateScene::s_checkUpdateKey).date;
    setConnectivity(0);
    start();
    settle();
    EXPECT_TRUE(gameOpened());
    EXPECT_TRUE(m_host->requests().empty());
    EXPECT_EQ(DataTableKeyValue::instance()->get(WumbleUpdateScene::s_checkUpdateKey).date,
              stamped);
}

// The stored catalogue as the loading step leaves it: each shown group's cards in stored order
// with the first file recorded for their cover, whatever order the groups' rows lie in; the
// covers on the device are loaded group by group in the order the groups are shown.
TEST_F(UpdateSceneTest, TheLoadingStepListsEveryGroupsCardsWithTheirCoversInShownOrder) {
    ASSERT_TRUE(DataTableKeyValue::instance()->set(
        DataKeyValueInfo(WumbleUpdateScene::s_checkUpdateKey, true, 0)));
    const struct {
        const char* id;
        const char* group;
        const char* cover;
    } cards[] = {
        {"e1", "earth", "/covers/e1.png"},         {"a1", "animal", "/covers/a1.png"},
        {"x1", "no-such-group", "/covers/x1.png"}, {"b1", "ABC", ""},
        {"a2", "animal", "/covers/missing.png"},   {"a3", "animal", "/covers/e1.png"},
        {"b2", "ABC", "/covers/b2.png"},
    };
    int rfid = 1;
    for (const auto& card : cards) {
        const std::string cover = *card.cover != '\0' ? url(card.cover) : "";
        ASSERT_TRUE(DataTableCard::instance()->insert(
            DataCardInfo(card.id, card.group, rfid++, cover, "")));
    }
    recordFile(url("/covers/b2.png"), "b2.png");
    recordFile(url("/covers/e1.png"), "e1.png");
    recordFile(url("/covers/e1.png"), "e1-again.png");
    recordFile(url("/covers/a1.png"), "a1.png");
    recordFile(url("/covers/x1.png"), "x1.png");
    recordFile("", "nameless.png");  // never the cover of a card without one

    setConnectivity(0);
    start();
    settle();
    ASSERT_TRUE(gameOpened());
    auto listed = [](const std::string& group) {
        std::vector<std::string> texts;
        for (const auto& [card, cover] : WumbleUpdateScene::s_cardList[group]) {
            texts.push_back(card.id + ":" + cover.fileName);
        }
        return texts;
    };
    EXPECT_EQ(listed("animal"), (std::vector<std::string>{"a1:a1.png", "a2:", "a3:e1.png"}));
    EXPECT_EQ(listed("ABC"), (std::vector<std::string>{"b1:", "b2:b2.png"}));
    EXPECT_EQ(listed("earth"), (std::vector<std::string>{"e1:e1.png"}));
    EXPECT_EQ(WumbleUpdateScene::s_cardList.count("no-such-group"), 0u);
    EXPECT_EQ(WumbleUpdateScene::sm_loadImageList,
              (std::vector<std::string>{"Wumble/WumbleMain.png", "a1.png", "e1.png", "b2.png",
                                        "e1.png"}));
}

TEST_F(UpdateSceneTest, ACheckStampedInTheFutureIsNoRecentCheck) {
    // a completed check whose stamp lies ahead: the clock was set back since
    ASSERT_TRUE(DataTableKeyValue::instance()->set(
        DataKeyValueInfo(WumbleUpdateScene::s_checkUpdateKey, true, 0)));
    ASSERT_TRUE(DataBase::instance()->exec("UPDATE table_key_value SET date=? WHERE _key=?",
                                           {static_cast<long long>(std::time(nullptr)) + 3600,
                                            std::string(WumbleUpdateScene::s_checkUpdateKey)}));
    setConnectivity(1);
    start();
    settle();
    ASSERT_TRUE(gameOpened());
    EXPECT_FALSE(m_host->requests().empty());  // checked again
    EXPECT_FALSE(DataTableCard::instance()->find("a1").id.empty());
}

TEST_F(UpdateSceneTest, WithoutANetworkBeforeAnyCheckItWaitsAndTheNetworkStartsTheCheck) {
    // connectivity not yet reported: counts as none
    auto* scene = start();
    settle(20);
    EXPECT_EQ(scene->statusText(), "无法连接到互联网，请检查网络设置。");
    EXPECT_TRUE(m_host->requests().empty());
    EXPECT_FALSE(gameOpened());

    setConnectivity(1);  // first report
    settle();
    EXPECT_TRUE(gameOpened());
    EXPECT_EQ(flag(), "true");
}

TEST_F(UpdateSceneTest, AFailedGroupRequestStopsThePassAndRetriesLaterOrAtATap) {
    failEndpoint(WumbleUpdateScene::sm_batchListApi);
    setConnectivity(1);
    auto* scene = start();
    settle(5);
    EXPECT_EQ(scene->statusText(), "检查卡片批次更新失败 请检查网络!\n点击屏幕重试");
    EXPECT_TRUE(scene->waitingForRetry());
    // no card list is asked for without the usable batches
    for (const auto& path : requestedPaths()) {
        EXPECT_NE(path, WumbleUpdateScene::sm_cardListApi);
        EXPECT_NE(path.rfind(WumbleUpdateScene::sm_cardListApi2, 0), 0u) << path;
    }
    EXPECT_FALSE(gameOpened());
    EXPECT_EQ(flag(), "false");

    // retried after a second, then after two more: the service is not hammered
    auto batchRequests = [this] {
        size_t count = 0;
        for (const auto& path : requestedPaths()) {
            count += path == WumbleUpdateScene::sm_batchListApi ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(batchRequests(), 1u);
    engine::Director::getInstance()->advance(1.05);
    settle(5);
    EXPECT_EQ(batchRequests(), 2u);
    engine::Director::getInstance()->advance(1.05);
    settle(5);
    EXPECT_EQ(batchRequests(), 2u);
    engine::Director::getInstance()->advance(1.0);
    settle(5);
    EXPECT_EQ(batchRequests(), 3u);

    // a tap retries at once; now the service answers
    serveCatalogue();
    engine::Director::getInstance()->getTouchDispatcher()->tap(engine::Vec2(10, 10));
    settle();
    EXPECT_TRUE(gameOpened());
    EXPECT_EQ(flag(), "true");
}

TEST_F(UpdateSceneTest, StoredAnswersServedAtOnceStillMergeInOrderAndKeepTheFirstGroup) {
    setConnectivity(1);
    start();
    settle();
    ASSERT_TRUE(gameOpened());
    ASSERT_FALSE(DataTableCard::instance()->find("a1").id.empty());

    // the next pass is served from the response cache; a batch answer handled after the card
    // list would reject, and delete, every first-group card
    for (int pass = 0; pass < 5; ++pass) {
        m_host->setDefaultAnswer(host::TestHost::HttpAnswer{false, "offline service"});
        start();
        settle();
        ASSERT_TRUE(gameOpened()) << pass;
        EXPECT_FALSE(DataTableCard::instance()->find("a1").id.empty()) << pass;
        EXPECT_FALSE(DataTableCard::instance()->find("a3").id.empty()) << pass;
        EXPECT_EQ(WumbleUpdateScene::sm_cardBatchList.size(), 1u) << pass;  // not one per pass
    }
}

TEST_F(UpdateSceneTest, ABatchThatBecameUnusableNoLongerLetsItsCardsIn) {
    setConnectivity(1);
    start();
    settle();
    ASSERT_FALSE(DataTableCard::instance()->find("a1").id.empty());

    m_now += Http::kCacheLifetimeSeconds;  // the stored answers are too old now
    answer(WumbleUpdateScene::sm_batchListApi,
           envelope(R"([{"batchId":"B1","batchDesc":"one","isUsable":false}])"));
    start();
    settle();
    ASSERT_TRUE(gameOpened());
    EXPECT_TRUE(DataTableCard::instance()->find("a1").id.empty());
    EXPECT_TRUE(WumbleUpdateScene::sm_cardBatchList.empty());
}

TEST_F(UpdateSceneTest, ACardThatChangedIsWrittenAgainAndOneThatDidNotKeepsItsRow) {
    setConnectivity(1);
    start();
    settle();
    ASSERT_EQ(DataTableCard::instance()->find("b1").coverFileUrl, url("/img/b1.png"));

    m_now += Http::kCacheLifetimeSeconds;  // the stored answers are too old now
    answerGroup("ABC",
                otherGroupAnswer({{"b1", "ABC", 201, "/img/b1-new.png"}, {"b2", "ABC", 202, ""}}));
    start();
    settle();
    ASSERT_TRUE(gameOpened());
    EXPECT_EQ(DataTableCard::instance()->find("b1").coverFileUrl, url("/img/b1-new.png"));
    EXPECT_EQ(DataTableCard::instance()->find("b1").coverFileMd5, "i-b1");
    EXPECT_EQ(DataTableCard::instance()->find("b2").rfid, 202);
    EXPECT_EQ(DataTableCard::instance()->find("a1").coverFileUrl, url("/covers/a1.png"));
}

// A card the service moves to another group keeps its row and its files whichever group is
// asked first; one that no group lists any more goes.
TEST_F(UpdateSceneTest, ACardMovedToAnotherGroupKeepsItsFilesWhicheverGroupIsAskedFirst) {
    struct {
        const char* from;
        const char* to;
    } moves[] = {
        {"earth", "ABC"},  // asked before the group it leaves
        {"ABC", "earth"},  // asked after it
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(std::string(move.from) + " to " + move.to);
        ASSERT_TRUE((testsupport::freshTables<DataTableCard, DataTableCardAudio, DataTableFile,
                                              DataTableWebServiceDataCache>()));
        const std::string coverUrl = url("/img/m1.png");
        const std::string audioUrl = url("/audio/m1.mp3");
        ASSERT_TRUE(DataTableCard::instance()->insert(
            DataCardInfo("m1", move.from, 301, coverUrl, "i-m1")));
        ASSERT_TRUE(DataTableCard::instance()->insert(
            DataCardInfo("gone", move.from, 302, url("/img/gone.png"), "")));
        ASSERT_TRUE(DataTableCardAudio::instance()->insert(
            DataCardAudioInfo("m1-audio", "m1", audioUrl, "m", DataCardAudioInfo::MainAudio)));
        recordFile(coverUrl, std::string("m1-cover-") + move.to + ".png");
        recordFile(audioUrl, std::string("m1-audio-") + move.to + ".mp3");
        recordFile(url("/img/gone.png"), std::string("gone-") + move.to + ".png");

        serveCatalogue();
        answerGroup(move.from, otherGroupAnswer({}));
        answerGroup(move.to, otherGroupAnswer({{"m1", move.to, 301, "/img/m1.png"}}));
        setConnectivity(1);
        start();
        settle();
        ASSERT_TRUE(gameOpened());

        const DataCardInfo moved = DataTableCard::instance()->find("m1");
        EXPECT_EQ(moved.batchId, move.to);
        EXPECT_EQ(DataTableCard::instance()->find(301).id, "m1");  // a scan finds it
        EXPECT_EQ(DataTableFile::instance()->findBySourceUrl(coverUrl).fileName,
                  std::string("m1-cover-") + move.to + ".png");
        EXPECT_FALSE(DataTableFile::instance()->findBySourceUrl(audioUrl).fileId.empty());
        EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(
            fullFilePath(std::string("m1-audio-") + move.to + ".mp3")));
        EXPECT_EQ(WumbleUpdateScene::s_cardList[move.to].size(), 1u);
        EXPECT_TRUE(WumbleUpdateScene::s_cardList[move.from].empty());

        // the card no group lists goes, with its cover
        EXPECT_TRUE(DataTableCard::instance()->find("gone").id.empty());
        EXPECT_TRUE(
            DataTableFile::instance()->findBySourceUrl(url("/img/gone.png")).fileId.empty());
    }
}

// After a failed check the child still reaches the cards an earlier complete check stored:
// the failure shows, then the game opens on the stored catalogue, online and offline.
TEST_F(UpdateSceneTest, AFailedCheckAfterACompletedOneOpensTheGameOnTheStoredCatalogue) {
    setConnectivity(1);
    start();
    settle();
    ASSERT_TRUE(gameOpened());
    EXPECT_EQ(completed(), "true");

    const std::string unsuccessful = R"({"success":false,"code":"X","msg":"","data":[]})";
    struct {
        const char* what;
        std::function<void()> breakService;
        int connectivity;
        const char* text;
    } cases[] = {
        {"the batches fail", [&] { failEndpoint(WumbleUpdateScene::sm_batchListApi); }, 1,
         "检查卡片批次更新失败 请检查网络!"},
        {"a group the home never shows answers unsuccessfully",
         [&] { answerGroup("ceshi", unsuccessful); }, 1, "检查卡片更新失败 请检查网络!"},
        {"no network after the failed check", [] {}, 0, "无法连接到互联网，请检查网络设置。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_now += Http::kCacheLifetimeSeconds;  // the stored answers are too old now
        serveCatalogue();
        c.breakService();
        setConnectivity(c.connectivity);
        const size_t asked = m_host->requests().size();
        auto* scene = start();
        settle(20);
        EXPECT_EQ(scene->statusText(), c.text);
        EXPECT_FALSE(scene->waitingForRetry());
        EXPECT_FALSE(gameOpened());
        if (c.connectivity == 0) {
            EXPECT_EQ(m_host->requests().size(), asked);
        }

        engine::Director::getInstance()->advance(WumbleUpdateScene::kStoredCatalogueDelay);
        settle();
        ASSERT_TRUE(gameOpened());
        EXPECT_EQ(flag(), "false");  // the next start checks again
        EXPECT_EQ(completed(), "true");
        EXPECT_EQ(WumbleUpdateScene::s_cardList["animal"].size(), 2u);
        EXPECT_EQ(WumbleUpdateScene::s_cardList["ABC"].size(), 2u);
    }

    // with the service back the next start checks and completes
    m_now += Http::kCacheLifetimeSeconds;
    serveCatalogue();
    setConnectivity(1);
    const size_t asked = m_host->requests().size();
    start();
    settle();
    ASSERT_TRUE(gameOpened());
    EXPECT_GT(m_host->requests().size(), asked);
    EXPECT_EQ(flag(), "true");
}

TEST_F(UpdateSceneTest, ANetworkReportedBeforeTheStoredCatalogueOpensChecksInstead) {
    setConnectivity(1);
    start();
    settle();
    ASSERT_TRUE(gameOpened());
    ASSERT_TRUE(DataTableKeyValue::instance()->set(
        DataKeyValueInfo(WumbleUpdateScene::s_checkUpdateKey, false, 0)));  // a check failed

    setConnectivity(0);
    auto* scene = start();
    settle(5);
    EXPECT_EQ(scene->statusText(), "无法连接到互联网，请检查网络设置。");
    m_now += Http::kCacheLifetimeSeconds;
    const size_t asked = m_host->requests().size();
    setConnectivity(1);
    settle();
    ASSERT_TRUE(gameOpened());
    EXPECT_GT(m_host->requests().size(), asked);
    EXPECT_EQ(flag(), "true");
}

// A merge whose COMMIT fails stores nothing of its answer and leaves no transaction open:
// the check fails, and statements afterwards are committed.
TEST_F(UpdateSceneTest, AMergeWhoseCommitFailsFailsTheCheckAndLeavesNothingOpen) {
    auto* database = DataBase::instance();
    ASSERT_TRUE(database->exec("PRAGMA foreign_keys=ON"));
    ASSERT_TRUE(database->exec("DROP TABLE IF EXISTS test_child"));
    ASSERT_TRUE(database->exec("DROP TABLE IF EXISTS test_parent"));
    ASSERT_TRUE(database->exec("CREATE TABLE test_parent(id TEXT PRIMARY KEY)"));
    ASSERT_TRUE(database->exec(
        "CREATE TABLE test_child(parent TEXT REFERENCES test_parent(id) DEFERRABLE INITIALLY "
        "DEFERRED)"));
    // storing card a1 breaks a deferred key: the first group's COMMIT fails
    ASSERT_TRUE(database->exec(
        "CREATE TEMP TRIGGER test_trap AFTER INSERT ON table_card WHEN NEW.id='a1' BEGIN "
        "INSERT INTO test_child VALUES('nobody'); END"));

    setConnectivity(1);
    auto* scene = start();
    settle(20);
    ASSERT_FALSE(gameOpened());
    EXPECT_EQ(scene->statusText(), "检查卡片更新失败 请检查网络!\n点击屏幕重试");
    EXPECT_TRUE(DataTableCard::instance()->list("animal").empty());

    ASSERT_TRUE(DataTableKeyValue::instance()->set(DataKeyValueInfo("after", true, 0)));
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(DataBase::filePath().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT _value FROM table_key_value WHERE _key='after'",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW);  // committed, seen by another connection
    sqlite3_finalize(statement);
    sqlite3_close(reader);
    database->exec("DROP TRIGGER test_trap");
}

// Only a device that never completed a check waits, whatever cards it holds; the update flag
// set without the completion key counts as a completed check.
TEST_F(UpdateSceneTest, OnlyADeviceThatNeverCompletedACheckWaitsAfterAFailure) {
    struct {
        const char* what;
        const char* storedFlag;  // "" for none
        bool cardsStored;
        bool waits;
    } cases[] = {
        {"a first start", "", false, true},
        {"cards of a check that failed half way", "false", true, true},
        {"a check an older build completed", "true", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE((testsupport::freshTables<DataTableCard, DataTableWebServiceDataCache>()));
        DataBase::instance()->exec("DELETE FROM table_key_value");
        if (*c.storedFlag != 0) {
            ASSERT_TRUE(DataTableKeyValue::instance()->set(DataKeyValueInfo(
                WumbleUpdateScene::s_checkUpdateKey, std::string(c.storedFlag), 0)));
        }
        if (c.cardsStored) {
            ASSERT_TRUE(
                DataTableCard::instance()->insert(DataCardInfo("a1", "animal", 101, "", "")));
        }
        serveCatalogue();
        failEndpoint(WumbleUpdateScene::sm_batchListApi);
        setConnectivity(1);
        auto* scene = start();
        settle(20);
        engine::Director::getInstance()->advance(WumbleUpdateScene::kStoredCatalogueDelay);
        settle(20);
        EXPECT_EQ(gameOpened(), !c.waits);
        if (c.waits) {
            EXPECT_TRUE(scene->waitingForRetry());
            EXPECT_EQ(completed(), "");
        } else {
            EXPECT_EQ(DataTableCard::instance()->find(101).id, "a1");
        }
        EXPECT_EQ(flag(), "false");
    }
}

TEST_F(UpdateSceneTest, AnUnsuccessfulAnswerIsLoggedAndMergesNothing) {
    answer(WumbleUpdateScene::sm_cardListApi, R"({"success":false,"code":"X","data":[]})");
    setConnectivity(1);
    auto* scene = start();
    settle(20);
    EXPECT_FALSE(gameOpened());
    EXPECT_TRUE(DataTableCard::instance()->list("animal").empty());
    EXPECT_EQ(scene->statusText(), "检查卡片更新失败 请检查网络!\n点击屏幕重试");
    bool logged = false;
    for (const auto& line : engine::LogBuffer::lines()) {
        logged = logged || line == "E/main: ------------> 检查更新失败";
    }
    EXPECT_TRUE(logged);
}

}  // namespace
