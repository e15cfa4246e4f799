/*
 * Checks how a finished download is reported to the scene in front: refreshActivityScene, called
 * on a worker thread, runs refreshSource of the current activity scene on that same thread. The
 * scenes used here record what they hear in static members, which can still be read after the
 * scene has gone. The fixture ends the director around each test, so no activity scene is left
 * over. The last test swaps scenes while two threads report without pause.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/BaseScene.h"
#include "engine/core/Director.h"
#include "store/DataFileInfo.h"

namespace {

// Counts the files it hears of, and on which thread.
class ListeningScene : public BaseScene {
public:
    static inline std::atomic<int> s_heard{0};
    static inline std::string s_lastFileId;
    // Stays atomic like the counter, because it is written on the reporting thread.
    static inline std::atomic<bool> s_heardOnMain{false};

    static ListeningScene* create() {
        auto* scene = new ListeningScene();
        return engine::finishCreate(scene, scene->init());
    }

    void refreshSource(const DataFileInfo& file) override {
        // This string is not atomic. It can be read without a lock only because refreshFromWorker
        // joins the thread before the test looks at it.
        s_lastFileId = file.fileId;
        s_heardOnMain = engine::Director::getInstance()->isMainThread();
        ++s_heard;
    }
};

DataFileInfo downloaded(const std::string& fileId) {
    DataFileInfo file;
    file.fileId = fileId;
    file.sourceUrl = "https://files.example/" + fileId + ".png";
    file.fileName = fileId + ".png";
    return file;
}

// Returns only when the report is complete, so checks after it need no further waiting. Capturing
// by reference is sound for the same reason.
void refreshFromWorker(const DataFileInfo& file) {
    std::thread worker([&] { BaseScene::refreshActivityScene(file); });
    worker.join();
}

class RefreshSource : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::getInstance()->end();
        ListeningScene::s_heard = 0;
    }
    void TearDown() override { engine::Director::getInstance()->end(); }
};

TEST_F(RefreshSource, ADownloadBeforeAnySceneTellsNobody) {
    ASSERT_EQ(nullptr, BaseScene::activityScene());
    refreshFromWorker(downloaded("early"));
    EXPECT_EQ(0, ListeningScene::s_heard);
}

TEST_F(RefreshSource, TheActivitySceneHearsOfTheFileOnTheDownloadsThread) {
    ListeningScene* scene = ListeningScene::create();
    engine::Director::getInstance()->runWithScene(scene);
    refreshFromWorker(downloaded("head-7"));
    EXPECT_EQ(1, ListeningScene::s_heard);
    EXPECT_EQ("head-7", ListeningScene::s_lastFileId);
    EXPECT_FALSE(ListeningScene::s_heardOnMain);
}

TEST_F(RefreshSource, ASceneThatIsGoneHearsNothingMore) {
    // The scene runs and is then ended, so the activity pointer must have been cleared along with
    // it; a stale one would be called by the report below.
    engine::Director::getInstance()->runWithScene(ListeningScene::create());
    engine::Director::getInstance()->end();
    EXPECT_EQ(nullptr, BaseScene::activityScene());
    refreshFromWorker(downloaded("late"));
    EXPECT_EQ(0, ListeningScene::s_heard);
}

// Only counts, so that reports from several threads at once are safe to take.
class CountingScene : public BaseScene {
public:
    static inline std::atomic<int> s_heard{0};

    static CountingScene* create() {
        auto* scene = new CountingScene();
        return engine::finishCreate(scene, scene->init());
    }
    void refreshSource(const DataFileInfo&) override { ++s_heard; }
};

TEST_F(RefreshSource, ScenesMayComeAndGoWhileDownloadsReportToThem) {
    auto* director = engine::Director::getInstance();
    // The fixture resets only the other scene's counter, so this one is reset here.
    CountingScene::s_heard = 0;
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int i = 0; i < 2; ++i) {
        workers.emplace_back([&] {
            const DataFileInfo file = downloaded("busy");
            while (!stop) {
                BaseScene::refreshActivityScene(file);
            }
            // One more report after the stop, because the loop may have run only while there was
            // no scene, or not at all.
            BaseScene::refreshActivityScene(file);  // the last scene is alive by now
        });
    }
    for (int i = 0; i < 40; ++i) {
        // Every round puts a new scene in place of the last while the workers may be inside a
        // report to it.
        director->replaceScene(CountingScene::create());
        director->runFrames(1);
    }
    stop = true;
    for (auto& worker : workers) {
        worker.join();
    }
    // Two workers with one sure report each make at least 2; how many more there are depends on
    // timing.
    EXPECT_GE(CountingScene::s_heard, 2);
}

}  // namespace
