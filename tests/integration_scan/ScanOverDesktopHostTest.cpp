/*
 * Runs card scans end to end on a desktop host: a simulated tap or reader contact leads to
 * requests to a local service, a real download, rows in the database tables and playback through
 * GStreamer. The fixture installs fresh tables, an observing audio backend and search paths before
 * the scan listeners are registered, then signs in. Each test triggers a scan and calls runUntil,
 * which turns the engine's main loop on the test thread until the noted playbacks have ended.
 * Teardown drains workers and audio before the host is removed, and stops the service last.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/Helpers.h"
#include "assetgen/AssetPaths.h"
#include "bridge/BlueDeviceListener.h"
#include "bridge/HostCallbacks.h"
#include "bridge/PlayManager.h"
#include "cardgame/WumbleMainScene.h"
#include "desktop/DesktopHostTransport.h"
#include "desktop/GStreamerAudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "host/DesktopHost.h"
#include "net/Http.h"
#include "net/WorkerThreads.h"
#include "service/LocalService.h"
#include "service/SampleData.h"
#include "store/DataBase.h"
#include "store/DataTableCard.h"
#include "store/DataTableCardAudio.h"
#include "store/DataTableFile.h"
#include "store/DataTableKeyValue.h"
#include "store/DataTableWebServiceDataCache.h"
#include "support/FreshTables.h"
#include "support/LocalServiceHost.h"
#include "support/OpenSslMd5.h"

namespace {

namespace fs = std::filesystem;

// The service is started with this password and signIn presents the same one, so both must use
// this constant.
constexpr const char* kPassword = "scan-integration-7";
constexpr const char* kDemoMobile = "13800138000";
// a guard against a hang, not a timing: a scan plays within a fraction of a second
constexpr auto kGuard = std::chrono::seconds(60);

// GStreamer playing for real (into a fake sink unless WUMBLE_AUDIO_SINK names another),
// with every start and end noted.
class ObservedAudio : public engine::AudioBackend {
public:
    // `ended` says that the end handler ran; `completed` keeps the flag it was given, so a
    // playback can be ended without being completed.
    struct Playback {
        std::string path;
        bool ended = false;
        bool completed = false;
    };

    ObservedAudio() : m_gstreamer(options()) {}

    bool start(int audioId, const std::string& path, bool loop, float volume,
               EndHandler ended) override {
        // Noted before the backend starts, so an end that arrives at once already finds its entry.
        // Entries are only appended, which keeps the index valid for the callback; a pointer could
        // dangle when the vector grows.
        const size_t index = note([&] { m_playbacks.push_back(Playback{path}); });
        return m_gstreamer.start(audioId, path, loop, volume,
                                 [this, index, ended = std::move(ended)](bool completed) {
                                     note([&] {
                                         m_playbacks[index].ended = true;
                                         m_playbacks[index].completed = completed;
                                     });
                                     // Called after note() has released the mutex, so the handler
                                     // may start another sound through this object without
                                     // deadlocking.
                                     ended(completed);
                                 });
    }
    void pause(int audioId) override { m_gstreamer.pause(audioId); }
    void resume(int audioId) override { m_gstreamer.resume(audioId); }
    void stop(int audioId) override { m_gstreamer.stop(audioId); }

    // Answers a copy taken under the lock, so callers can walk it while playbacks go on changing.
    std::vector<Playback> playbacks() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_playbacks;
    }
    // Returns when something was noted, or after `bound` at the latest.
    void waitForNews(std::chrono::milliseconds bound) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Only news after this point ends the wait early. Something noted between the caller's
        // last check and this call goes unnoticed here, and the wait then lasts for the whole
        // bound, so callers should keep the bound short.
        const size_t seen = m_news;
        m_changed.wait_for(lock, bound, [&] { return m_news != seen; });
    }
    void waitIdle() { m_gstreamer.waitIdle(); }

private:
    static desktop::GStreamerAudioBackend::Options options() {
        desktop::GStreamerAudioBackend::Options chosen;
        if (std::getenv("WUMBLE_AUDIO_SINK") == nullptr) {
            // With sync=false the sink does not pace itself by the clock, so a sound need not take
            // its real duration. When the variable is set, the backend's default options stand.
            chosen.sink = "fakesink sync=false";
        }
        return chosen;
    }
    template <typename Change>
    size_t note(Change change) {
        size_t size = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            change();
            ++m_news;
            // Read under the same lock as the change, so two starts at once get different indexes:
            // the third push makes the size 3 and answers 2. The result means something only when
            // the change appended an entry; the end callback ignores it.
            size = m_playbacks.size() - 1;
        }
        m_changed.notify_all();
        return size;
    }

    desktop::GStreamerAudioBackend m_gstreamer;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Playback> m_playbacks;
    size_t m_news = 0;
};

class ScanOverDesktopHost : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::startLocalService(m_service, kPassword));

        m_host = desktop::makeDesktopHost();
        m_host->setNfcEnabled(true);
        m_host->addReader("reader-1", "Card reader");
        testsupport::connectToService(m_host, *m_service);

        ASSERT_TRUE(testsupport::freshTables(testsupport::ScanTables{}));

        m_audio = std::make_shared<ObservedAudio>();
        engine::AudioEngine::setBackend(m_audio);
        auto* files = engine::FileUtils::getInstance();
        // The file utilities are shared by the whole process, so the old paths are kept for
        // TearDown to put back.
        m_searchPaths = files->getSearchPaths();
        files->setSearchPaths({assetgen::kAppAssetsDir, writeFilePath()});

        // Scan state is static and outlives a fixture, so it is cleared before the listeners can
        // add to it.
        WumbleMainScene::resetScanState();
        WumbleMainScene::registerScanListeners();
        m_host->setConnectivity(1);
        m_host->setCallState(0);
        m_host->waitIdle();
        // A fatal assertion in signIn returns only from signIn, but googletest then skips the test
        // body.
        signIn();
    }

    void TearDown() override {
        net::WorkerThreads::waitUntilIdle();
        engine::Director::getInstance()->mainLoop();
        PlayManager::StopAll();
        engine::AudioEngine::stopAll();
        engine::AudioEngine::setBackend(nullptr);
        // The end callbacks hold a plain `this`, so the fixture's own reference must keep the
        // backend alive here, after the engine has given it up.
        m_audio->waitIdle();
        engine::FileUtils::getInstance()->setSearchPaths(m_searchPaths);
        host::installHost(nullptr);  // the transport waits for what still runs
        // Drained a second time because removing the host can still finish work that was under
        // way.
        net::WorkerThreads::waitUntilIdle();
        engine::Director::getInstance()->mainLoop();
        m_service->stop();
    }

    void signIn() {
        const std::string body =
            testsupport::postSignIn(*m_service, kDemoMobile, kPassword, kGuard);
        rapidjson::Document document;
        document.Parse(body.c_str(), body.size());
        // The checks run in this order because rapidjson's operator[] requires an existing member.
        // Text that fails to parse leaves a null document, which IsObject() rejects.
        ASSERT_TRUE(document.IsObject() && document.HasMember("data") &&
                    document["data"].IsObject() && document["data"].HasMember("token"))
            << body;
        Http::token.set(document["data"]["token"].GetString());
        net::WorkerThreads::waitUntilIdle();
    }

    // The sample card with this tag number, in the card table as the update would put it.
    const service::Card& layInCatalogue(int rfid) {
        const service::Card* card = m_service->catalogue()->findByRfid(rfid);
        EXPECT_NE(nullptr, card);
        EXPECT_TRUE(DataTableCard::instance()->insert(
            DataCardInfo(card->id, card->group, card->rfid, "", "")));
        return *card;
    }

    // Runs the main thread until `done` holds; false when the guard ran out.
    template <typename Done>
    bool runUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + kGuard;
        // The condition is tested before the first pass, so a condition that already holds returns
        // true without running the main loop.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            engine::Director::getInstance()->mainLoop();
            // Keeps the loop from spinning: a start or end wakes it at once, anything else is
            // picked up within about 5 ms.
            m_audio->waitForNews(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Every playback started so far has played to its end.
    bool allEnded(size_t expected) const {
        const auto playbacks = m_audio->playbacks();
        // `expected` is a minimum. With one finished playback, allEnded(2) is still false, which
        // makes the wait after a second tap a real one. Extra playbacks must have ended too, and
        // the tests check the exact count afterwards.
        if (playbacks.size() < expected) {
            return false;
        }
        for (const auto& playback : playbacks) {
            if (!playback.ended) {
                return false;
            }
        }
        // Entries still pending could start another sound, so silence alone is not the end.
        return WumbleMainScene::pendingEntries() == 0;
    }

    std::unique_ptr<service::LocalService> m_service;
    std::shared_ptr<host::DesktopHost> m_host;
    std::shared_ptr<ObservedAudio> m_audio;
    std::vector<std::string> m_searchPaths;
};

TEST_F(ScanOverDesktopHost, ALaidCardIsFetchedDownloadedRecordedAndPlayedThenPlaysFromTheDevice) {
    const service::Card& card = layInCatalogue(104);  // a card of one audio
    ASSERT_EQ(1u, card.audioCount());
    const std::string fileUrl = m_service->baseUrl() + "/files/" + card.audios[0].path;

    m_host->tapCard(104);
    ASSERT_TRUE(runUntil([&] { return allEnded(1); }));

    EXPECT_EQ(1u, m_service->requestCount("/api/card/app/get.do"));
    const auto stored = DataTableCardAudio::instance()->list(card.id);
    ASSERT_EQ(1u, stored.size());
    EXPECT_EQ(fileUrl, stored[0].fileUrl);
    EXPECT_EQ(card.audios[0].md5, stored[0].fileMd5);
    EXPECT_EQ("true",
              DataTableKeyValue::instance()
                  ->get(std::string(WumbleMainScene::sm_checkoutCardAudioUpdateKey) + card.id)
                  .value);

    const DataFileInfo file = DataTableFile::instance()->findBySourceUrl(fileUrl);
    ASSERT_FALSE(file.fileId.empty());
    const std::string local = fullFilePath(file.fileName);
    ASSERT_TRUE(fs::exists(local));
    EXPECT_EQ(card.audios[0].md5, file.fileMd5);
    // The digest is computed again from the bytes on disk, so the recorded value is checked
    // against the file and not just against the catalogue.
    EXPECT_EQ(testsupport::opensslFileMd5(local), file.fileMd5);

    auto playbacks = m_audio->playbacks();
    ASSERT_EQ(1u, playbacks.size());
    EXPECT_EQ(local, playbacks[0].path);
    EXPECT_TRUE(playbacks[0].completed);

    // laid again: from memory and the device, with no request and no download
    const size_t requestsBefore = m_service->requests().size();
    m_host->tapCard(104);
    ASSERT_TRUE(runUntil([&] { return allEnded(2); }));
    // Counts requests of every path, and the files come from the same service, so a repeated
    // download would show here as well.
    EXPECT_EQ(requestsBefore, m_service->requests().size());
    playbacks = m_audio->playbacks();
    ASSERT_EQ(2u, playbacks.size());
    EXPECT_EQ(local, playbacks[1].path);
    EXPECT_EQ(1u, DataTableFile::instance()->list().size());
}

TEST_F(ScanOverDesktopHost, AFirstGroupCardOnTheReaderPlaysOnceWhileItLies) {
    const service::Card& card = layInCatalogue(41);
    ASSERT_EQ(1u, card.audioCount());
    BlueDeviceListener::connect("reader-1");
    // Waits for the connection first, so the card is laid on a reader the scene already counts as
    // connected.
    ASSERT_TRUE(runUntil([] { return WumbleMainScene::readerConnected(); }));

    m_host->putCardOnReader(41);
    // Laid again with no main loop pass in between; the repeat must add neither a request nor a
    // playback.
    m_host->putCardOnReader(41);
    // The two playbacks are the scan sound and then the card's description, not one for each
    // laying.
    ASSERT_TRUE(runUntil([&] { return allEnded(2); }));
    EXPECT_EQ(1u, m_service->requestCount("/api/card/res/get.do"));
    const std::string fileUrl = m_service->baseUrl() + "/files/" + card.descAudios[0].path;
    const DataFileInfo file = DataTableFile::instance()->findBySourceUrl(fileUrl);
    ASSERT_FALSE(file.fileId.empty());
    EXPECT_EQ(card.descAudios[0].md5, file.fileMd5);

    const auto playbacks = m_audio->playbacks();
    ASSERT_EQ(2u, playbacks.size());
    // Compared as paths, so a doubled separator makes no difference.
    EXPECT_EQ(fs::path(assetgen::kAppAssetsDir) / "audio/scan.mp3", fs::path(playbacks[0].path));
    EXPECT_EQ(fullFilePath(file.fileName), playbacks[1].path);
    for (const auto& playback : playbacks) {
        EXPECT_TRUE(playback.completed) << playback.path;
    }
}

}  // namespace
