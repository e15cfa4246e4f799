// Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/Helpers.h"
#include "assetgen/AssetPaths.h"
#include "bridge/HostCallbacks.h"
#include "bridge/PlayManager.h"
#include "cardgame/WumbleMainScene.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "host/NativeMethods.h"
#include "host/TestHost.h"
#include "net/Http.h"
#include "net/WorkerThreads.h"
#include "store/DataBase.h"
#include "store/DataTableCard.h"
#include "store/DataTableCardAudio.h"
#include "store/DataTableFile.h"
#include "store/DataTableKeyValue.h"
#include "store/DataTableWebServiceDataCache.h"
#include "support/FakeAppRoutes.h"
#include "support/FreshTables.h"
#include "support/LogLines.h"
#include "support/RecordingAudioBackend.h"
#include "support/WavFile.h"

namespace scantest {

inline constexpr const char* kBase = "http://service.test:8080";
// The fraction .25 and steps such as 0.5 or 1.5 are exact in binary, so spacings come out exact
// and can be compared as log text.
inline constexpr double kStart = 1'700'000'000.25;
// long enough that nothing a test plays ends while it looks
inline constexpr double kAudioSeconds = 30;

using testsupport::wavBytes;

using RecordingBackend = testsupport::RecordingAudioBackend;

// The scan flow through the test host: the process-wide listeners registered, a fresh store,
// a headless audio backend, the flow's clock driven by the test.
class ScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::LogBuffer::clear();
        m_host = std::make_shared<host::TestHost>();
        m_host->setBooleanAnswer(host::kAndroidClass, "whetherSupportNFC", true);
        host::installHost(m_host);
        hostcallbacks::registerAll();
        Http::registerHostCallbacks();
        // Must agree with kBase, from which fileUrl() and answer() build the addresses the test
        // host knows.
        Http::setServiceBaseUrl(kBase);
        Http::token.set("");

        // A fatal failure here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(testsupport::freshTables(testsupport::ScanTables{}));

        m_backend = std::make_shared<RecordingBackend>(kAudioSeconds);
        engine::AudioEngine::setBackend(m_backend);
        auto* files = engine::FileUtils::getInstance();
        m_searchPaths = files->getSearchPaths();
        // The writable folder is included because recorded and downloaded files are put there,
        // beside the app's own sounds.
        files->setSearchPaths({assetgen::kAppAssetsDir, writeFilePath()});

        WumbleMainScene::resetScanState();
        // The flow keeps this function beyond the call, and it refers to the fixture, so TearDown
        // has to take it out before the fixture goes.
        WumbleMainScene::setClock([this] { return m_now.load(); });
        WumbleMainScene::setRandomSource(nullptr);
        // Notes how many playbacks had started at the moment the web audio was stopped, which lets
        // a test prove the order of stop and start.
        m_routes.webModuleAudioStopped = [this] {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_startsWhenWebAudioStopped.push_back(m_backend->started().size());
        };
        WumbleMainScene::registerScanListeners();

        // Tests begin connected and idle. Both events go through the listeners registered above,
        // and their log lines are cleared below so that counts start at zero.
        setConnectivity(1);
        setCallState(0);
        settle();
        engine::LogBuffer::clear();
    }

    void TearDown() override {
        // Comes first, while host, clock and backend are still in place for work that is under
        // way.
        settle();
        engine::AudioEngine::stopAll();
        // Empties the managed list too, which would otherwise carry old ids into the next test.
        PlayManager::StopAll();
        engine::Director::getInstance()->runFrames(2);  // the backend's last tick
        // The frames above have to run before this, while the backend is still set.
        engine::AudioEngine::setBackend(nullptr);
        engine::FileUtils::getInstance()->setSearchPaths(m_searchPaths);
        // The installed clock reads m_now of this fixture and must not outlive it.
        WumbleMainScene::setClock(nullptr);
        WumbleMainScene::setRandomSource(nullptr);
        host::installHost(nullptr);
    }

    // Host codes: 0 no connection, 1 and 2 connected, anything else unknown.
    void setConnectivity(int hostCode) {
        m_host->fireAndWait(host::natives::kNetStateChange, {hostCode});
    }
    // Host codes: 0 idle, 1 ringing, 2 in a call.
    void setCallState(int hostCode) {
        m_host->fireAndWait(host::natives::kPhoneStateChange, {hostCode});
    }
    // The three events below return without waiting for the host, so a test has to call settle()
    // before it looks at their effect. That also lets several of them pile up.
    void tapCard(int number) { m_host->fire(host::natives::kScanCard, {number}); }
    void readerFrame(const std::string& hex) { m_host->fire(host::natives::kRecvData, {hex}); }
    void readerConnection(int code) {
        m_host->fire(host::natives::kConnectDeviceStateChange, {code});
    }

    // Runs the host, the workers and the main thread until none of them owes the flow
    // anything. A flow that keeps handing itself work fails the test instead of hanging it.
    void settle() {
        for (int round = 0; round < 500; ++round) {
            m_host->waitIdle();
            net::WorkerThreads::waitUntilIdle();
            engine::Director::getInstance()->mainLoop();
            // The loop may itself have asked the host for something, so the host is waited for
            // again before the counters are read.
            m_host->waitIdle();
            if (WumbleMainScene::pendingEntries() == 0 && net::WorkerThreads::running() == 0) {
                return;
            }
        }
        FAIL() << "the scan flow kept handing itself work";
    }

    // Counted from kStart, not from the last call: at(1.5) and then at(3) leaves the clock 3 s
    // after the start. It moves the flow's clock alone and waits for nothing.
    void at(double secondsAfterStart) { m_now = kStart + secondsAfterStart; }

    static void addCard(const std::string& id, const std::string& group, int rfid) {
        ASSERT_TRUE(DataTableCard::instance()->insert(DataCardInfo(id, group, rfid, "", "")));
    }

    // The card's freshness row, stamped `age` seconds before the flow's clock.
    void setFreshness(const std::string& cardId, bool value, long age) {
        const std::string key =
            std::string(WumbleMainScene::sm_checkoutCardAudioUpdateKey) + cardId;
        ASSERT_TRUE(DataTableKeyValue::instance()->set(DataKeyValueInfo(key, value, 0)));
        ASSERT_TRUE(DataBase::instance()->exec("UPDATE table_key_value SET date=? WHERE _key=?",
                                               {static_cast<long long>(m_now.load()) - age, key}));
    }
    static DataKeyValueInfo freshness(const std::string& cardId) {
        return DataTableKeyValue::instance()->get(
            std::string(WumbleMainScene::sm_checkoutCardAudioUpdateKey) + cardId);
    }

    // A stored audio list that counts as fresh.
    void storeFreshList(const std::string& cardId, const std::vector<DataCardAudioInfo>& audios) {
        for (const auto& audio : audios) {
            ASSERT_TRUE(DataTableCardAudio::instance()->insert(audio));
        }
        setFreshness(cardId, true, 10);
    }

    static std::string fileUrl(const std::string& name) { return std::string(kBase) + "/" + name; }
    // The digest text is made from the name just as in recordFile(), so a card and its recorded
    // file agree unless a test changes one of them.
    static DataCardAudioInfo audio(
        const std::string& id, const std::string& cardId, const std::string& name,
        DataCardAudioInfo::AudioType type = DataCardAudioInfo::MainAudio) {
        return DataCardAudioInfo(id, cardId, fileUrl(name), "md5-" + name, type);
    }

    // A downloaded file on the device, recorded under the URL; answers its file name.
    static std::string recordFile(const std::string& name) {
        std::string fileName = "rec-" + name;
        std::replace(fileName.begin(), fileName.end(), '/', '_');
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before its row is inserted.
        std::ofstream(fullFilePath(fileName), std::ios::binary) << wavBytes(kAudioSeconds);
        DataFileInfo file;
        file.fileId = "rec-id-" + name;
        file.sourceUrl = fileUrl(name);
        file.fileName = fileName;
        file.fileMd5 = "md5-" + name;
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns one.
        EXPECT_TRUE(DataTableFile::instance()->insert(file));
        return fileName;
    }

    void serveFile(const std::string& name) {
        m_host->serveFile(fileUrl(name), wavBytes(kAudioSeconds));
    }

    // The answer is tied to the path and the RFID=number text, so different cards can get
    // different bodies from the same path.
    void answer(const std::string& path, int rfid, const std::string& body) {
        m_host->answerRequest(std::string(kBase) + path, "RFID=" + std::to_string(rfid),
                              host::TestHost::HttpAnswer{true, body});
    }

    // The file names of every playback started, in order.
    std::vector<std::string> played() const {
        std::vector<std::string> names;
        for (const auto& started : m_backend->started()) {
            // A path without a slash is kept whole, since npos + 1 wraps to 0.
            names.push_back(started.path.substr(started.path.find_last_of('/') + 1));
        }
        return names;
    }
    // Compares the end of the path, so a bare file name is enough. If a file was started more than
    // once the id of its first start is returned, and -1 if it never was.
    int audioIdOf(const std::string& fileName) const {
        for (const auto& started : m_backend->started()) {
            // The length check keeps the subtraction below from wrapping when the path is shorter
            // than the name.
            if (started.path.size() >= fileName.size() &&
                started.path.compare(started.path.size() - fileName.size(), fileName.size(),
                                     fileName) == 0) {
                return started.audioId;
            }
        }
        return -1;
    }
    bool isPlaying(int audioId) const {
        for (int id : m_backend->playing()) {
            if (id == audioId) {
                return true;
            }
        }
        return false;
    }

    // The card numbers that reached scanCard, from its log line.
    static std::vector<int> scannedNumbers() {
        std::vector<int> numbers;
        const std::string prefix = "E/main: -------> scan: ";
        for (const auto& line : engine::LogBuffer::lines()) {
            // The prefix has to stand at the start of the line; a shorter line compares unequal
            // and is passed over. stoi then reads the digits and stops at the text after them.
            if (line.compare(0, prefix.size(), prefix) == 0) {
                numbers.push_back(std::stoi(line.substr(prefix.size())));
            }
        }
        return numbers;
    }
    static int logCount(const std::string& text) { return testsupport::logCount(text); }

    std::vector<host::TestHost::Request> requests() const { return m_host->requests(); }

    // Returns a copy taken under the lock that the recording callback also takes.
    std::vector<size_t> startsWhenWebAudioStopped() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_startsWhenWebAudioStopped;
    }

    testsupport::FakeAppRoutes m_routes;
    std::shared_ptr<host::TestHost> m_host;
    std::shared_ptr<RecordingBackend> m_backend;
    // Atomic because the flow reads the clock when a reader frame arrives, before the main loop
    // runs, while the test moves it on the main thread.
    std::atomic<double> m_now{kStart};
    std::vector<std::string> m_searchPaths;
    // Guards m_startsWhenWebAudioStopped.
    std::mutex m_mutex;
    std::vector<size_t> m_startsWhenWebAudioStopped;
};

}  // namespace scantest
