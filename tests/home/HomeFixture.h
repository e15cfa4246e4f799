// Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bridge/HostCallbacks.h"
#include "bridge/PhoneStateListener.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/Log.h"
#include "engine/ui/HeadlessWebViewBackend.h"
#include "engine/ui/WebView.h"
#include "home/MainScene.h"
#include "host/Host.h"
#include "host/NativeMethods.h"
#include "host/TestHost.h"
#include "net/Http.h"
#include "net/WorkerThreads.h"
#include "store/DataBase.h"
#include "store/DataTableFile.h"
#include "store/DataTableUser.h"
#include "store/DataTableWebServiceDataCache.h"
#include "support/FreshTables.h"
#include "support/TestEnvironment.h"
#include "webmodule/WebViewScene.h"

namespace hometest {

// Ends without a slash. SetUp gives it to Http as the base of the service's addresses.
inline constexpr const char* kBase = "http://service.test:8080";
inline constexpr const char* kToken = "token-4711";
inline constexpr const char* kAudioA = "http://files.test/audio/a.mp3";
inline constexpr const char* kAudioB = "http://files.test/audio/b.mp3";
inline constexpr const char* kAudioC = "http://files.test/audio/c.mp3";

// A 960 x 640 landscape device, the test host, the store, and a web module shown through the
// headless web view.
class HomeTest : public ::testing::Test {
protected:
    // The order matters: the host is installed before anything reports through it, and the
    // callbacks are registered before the net state is fired at them. The token, base URL, audio
    // backend and search paths are shared by the whole process, so each test sets them anew.
    void SetUp() override {
        engine::LogBuffer::clear();
        m_host = std::make_shared<host::TestHost>();
        host::installHost(m_host);
        ASSERT_TRUE(testsupport::freshTables(testsupport::SignedInTables{}));
        Http::token.set(kToken);
        Http::setServiceBaseUrl(kBase);
        Http::registerHostCallbacks();
        hostcallbacks::registerAll();
        m_host->fireAndWait(host::natives::kNetStateChange, {1});
        // The phone state is static and could still hold what an earlier test reported.
        PhoneStateListener::report(PhoneStateListener::PhoneIdle);

        m_audio = std::make_shared<engine::HeadlessAudioBackend>();
        engine::AudioEngine::setBackend(m_audio);

        // 960 / 480 and 640 / 320 are both 2, so NoBorder crops nothing and the visible area is
        // the whole design.
        m_director->setOpenGLView(engine::GLView::createWithFrameSize("test", {960, 640}));
        m_director->getOpenGLView()->setDesignResolutionSize(480, 320,
                                                             engine::ResolutionPolicy::NoBorder);
        engine::FileUtils* files = engine::FileUtils::getInstance();
        // Saved before they are replaced, so that TearDown can put them back.
        m_searchPaths = files->getSearchPaths();
        m_sheets = testsupport::makeTempDir("sheets");
        // downloaded audio is played by its name, as the app's start-up makes possible
        files->setSearchPaths({files->getWritablePath(), m_sheets});
    }

    // Waits for host and workers first, so that nothing still in flight reaches a scene or host
    // that is being taken down. The host goes last, since the steps before it may still call it.
    void TearDown() override {
        settle();
        m_director->end();
        // Gives back the one reference that each keepPage call took.
        for (engine::WebView* view : m_keptViews) {
            view->release();
        }
        engine::FileUtils::getInstance()->setSearchPaths(m_searchPaths);
        engine::AudioEngine::setBackend(std::make_shared<engine::HeadlessAudioBackend>());
        PhoneStateListener::report(PhoneStateListener::PhoneIdle);
        host::installHost(nullptr);
    }

    // Until the host has delivered everything and no worker runs.
    void settle() {
        // A host delivery can start a worker, and a worker can hand the host new work, so one wait
        // for each is not enough. The loop ends only when no worker runs after the host was idle
        // again.
        for (;;) {
            m_host->waitIdle();
            net::WorkerThreads::waitUntilIdle();
            m_host->waitIdle();
            if (net::WorkerThreads::running() == 0) {
                return;
            }
        }
    }

    // Everything in flight has arrived, and what it handed to the main thread has run.
    void deliver() {
        // settle alone does not run functions queued for the main thread; the frame does. Such a
        // function may start another download, which then needs a second round. After eight rounds
        // it returns even if work is left, so endless work cannot hang a test.
        for (int round = 0; round < 8; ++round) {
            settle();
            m_director->runFrames(1);
            if (m_director->getScheduler()->pendingMainThreadFunctions() == 0 &&
                net::WorkerThreads::running() == 0) {
                return;
            }
        }
    }

    // Returns null when the scene cannot be made, and then leaves m_scene, m_view and m_page as
    // they were. Otherwise these three point to the scene opened last.
    WebViewScene* open(const std::string& dir, bool portrait = false,
                       const std::string& param = "") {
        WebViewScene* scene = WebViewScene::createWithDir(dir, portrait, param);
        if (scene == nullptr) {
            return nullptr;
        }
        // as the home menu opens it
        scene->setBackScene([] { return MainScene::create(); });
        m_director->runWithScene(scene);
        m_director->runFrames(1);
        m_scene = scene;
        m_view = scene->getWebView();
        m_page = dynamic_cast<engine::HeadlessWebViewBackend*>(m_view->getBackend());
        return scene;
    }

    // The page navigates to the bridge's scheme.
    void command(const std::string& commands) {
        // Needs m_page, set by open or by the test itself. navigate returns false because the
        // bridge takes the address as a command and the page stays where it is.
        EXPECT_FALSE(m_page->navigate("quillmoor://" + commands));
    }

    // Keeps the shown web view past its scene, so that a test can see what reaches it.
    engine::HeadlessWebViewBackend* keepPage() {
        // Without this reference the view could go with its scene and the returned page would
        // dangle. The page is valid until TearDown releases the view.
        m_view->retain();
        m_keptViews.push_back(m_view);
        return m_page;
    }

    // A downloaded audio file, on disk and in the file table.
    DataFileInfo recordFile(const std::string& url, const std::string& fileId) {
        // The file is named after its id: "a1" gives "a1.mp3". The checksum is a fixed text, not
        // computed from the content. The temporary stream closes at the end of its statement, so
        // the file is complete before its record exists.
        DataFileInfo file;
        file.fileId = fileId;
        file.sourceUrl = url;
        file.fileName = fileId + ".mp3";
        file.fileMd5 = "0123456789abcdef0123456789abcdef";
        std::ofstream(engine::FileUtils::getInstance()->getWritablePath() + file.fileName)
            << "audio of " << url;
        EXPECT_TRUE(DataTableFile::instance()->insert(file));
        return file;
    }

    // The audio started last for a file name ending in `suffix`; -1 when none.
    int startedAudio(const std::string& suffix) const {
        // The loop does not stop at a match, so a later start of the same file wins. The size
        // check comes first because the subtraction would wrap for a path shorter than the suffix.
        // "a.mp3" also matches "aa.mp3".
        int found = -1;
        for (const auto& started : m_audio->started()) {
            if (started.path.size() >= suffix.size() &&
                started.path.compare(started.path.size() - suffix.size(), suffix.size(), suffix) ==
                    0) {
                found = started.audioId;
            }
        }
        return found;
    }

    bool isPlaying(int audioId) const {
        for (int id : m_audio->playing()) {
            if (id == audioId) {
                return true;
            }
        }
        return false;
    }

    // The list belongs to the page; to read it after the scene has gone, call keepPage first.
    const std::vector<std::string>& scripts() const { return m_page->evaluatedScripts(); }

    engine::Director* m_director = engine::Director::getInstance();
    std::shared_ptr<host::TestHost> m_host;
    std::shared_ptr<engine::HeadlessAudioBackend> m_audio;
    WebViewScene* m_scene = nullptr;
    engine::WebView* m_view = nullptr;
    engine::HeadlessWebViewBackend* m_page = nullptr;
    std::vector<engine::WebView*> m_keptViews;
    std::vector<std::string> m_searchPaths;
    std::string m_sheets;
};

}  // namespace hometest
