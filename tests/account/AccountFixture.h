// Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Helpers.h"
#include "assetgen/AssetPaths.h"
#include "bridge/HostCallbacks.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/Log.h"
#include "engine/ui/MessageBox.h"
#include "host/NativeMethods.h"
#include "host/TestHost.h"
#include "kits/ShareSdk.h"
#include "kits/SmsSdk.h"
#include "net/Http.h"
#include "net/WorkerThreads.h"
#include "store/DataTableFile.h"
#include "store/DataTableUser.h"
#include "store/DataTableWebServiceDataCache.h"
#include "support/FreshTables.h"

namespace accounttest {

inline constexpr const char* kBase = "http://service.test:8080";

inline std::string url(const std::string& path) {
    return std::string(kBase) + path;
}

// The account module on the test host: a fresh user and file table, the app's assets, a
// 960 x 640 view at the design resolution, and the kits' records emptied.
class AccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::LogBuffer::clear();
        engine::MessageBox::clearShown();
        m_host = std::make_shared<host::TestHost>();
        host::installHost(m_host);
        hostcallbacks::registerAll();
        Http::registerHostCallbacks();
        Http::setServiceBaseUrl(kBase);
        // The token lives outside the fixture, so one left by an earlier test would otherwise
        // still be there.
        Http::token.set("");
        // A failed ASSERT leaves SetUp at once, and gtest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(testsupport::freshTables(testsupport::SignedInTables{}));
        auto* files = engine::FileUtils::getInstance();
        // FileUtils is shared by the whole process, so its paths are saved before they are
        // replaced, and TearDown puts them back.
        m_searchPaths = files->getSearchPaths();
        files->setSearchPaths({assetgen::kAppAssetsDir, writeFilePath()});
        m_director->setOpenGLView(engine::GLView::createWithFrameSize("test", {960, 640}));
        // 960 x 640 is twice 480 x 320 on both axes, so the scale is 2 and the policy has nothing
        // to crop.
        m_director->getOpenGLView()->setDesignResolutionSize(480, 320,
                                                             engine::ResolutionPolicy::NoBorder);
        sharesdk::ShareSdk::clearRecords();
        smssdk::SmsSdk::clearRecords();
        // Comes after the host is installed and the callbacks are registered, because the state is
        // delivered as an event of that host.
        setConnectivity(1);
    }

    void TearDown() override {
        // Outstanding work has to finish while the director and the host are still in place, so
        // this goes before everything that takes them down.
        settle();
        m_director->end();
        sharesdk::ShareSdk::clearRecords();
        // A provider set by a test would otherwise serve the next one.
        smssdk::SmsSdk::setProvider(nullptr);
        smssdk::SmsSdk::clearRecords();
        engine::FileUtils::getInstance()->setSearchPaths(m_searchPaths);
        host::installHost(nullptr);
    }

    void setConnectivity(int hostCode) {
        m_host->fireAndWait(host::natives::kNetStateChange, {hostCode});
    }

    // Lets the host, the kits, the answer threads and the main thread run out.
    void settle() {
        // One round may start work for the next: a host answer wakes a worker, its result is
        // handled in a frame, and that may send another request. Five rounds cover such chains up
        // to a limit. A longer one can still be running afterwards.
        for (int round = 0; round < 5; ++round) {
            m_host->waitIdle();
            sharesdk::ShareSdk::waitIdle();
            smssdk::SmsSdk::waitIdle();
            net::WorkerThreads::waitUntilIdle();
            m_director->runFrames(1);
        }
    }

    // The texts of the message boxes shown since SetUp cleared them. It also expects each title to
    // be empty, so merely calling it can fail a test, though the list is still returned.
    static std::vector<std::string> messages() {
        std::vector<std::string> texts;
        for (const auto& shown : engine::MessageBox::getShown()) {
            EXPECT_EQ("", shown.title);
            texts.push_back(shown.message);
        }
        return texts;
    }

    std::vector<host::TestHost::Request> requestsTo(const std::string& path) const {
        std::vector<host::TestHost::Request> found;
        for (const auto& request : m_host->requests()) {
            // The whole address is compared, so a request with a query string matches only if path
            // includes that query.
            if (request.url == url(path)) {
                found.push_back(request);
            }
        }
        return found;
    }

    // headImg is inserted as raw JSON, so pass null or a text with its own quotes. userId and
    // token are put between quotes unescaped and must not contain any. The three closing braces
    // end user, data and the answer.
    static std::string signInAnswer(const std::string& userId, const std::string& headImg,
                                    const std::string& token = "tok-1") {
        return R"({"success":true,"code":null,"msg":null,"data":{"token":")" + token +
               R"(","user":{"userId":")" + userId +
               R"(","userName":"Ann","loginName":"13800138000","userBirthday":null,"userSex":0,"headImg":)" +
               headImg + "}}}";
    }

    std::shared_ptr<host::TestHost> m_host;
    // The engine's shared director, not owned here. TearDown ends it, and the next SetUp gives it
    // a new view.
    engine::Director* m_director = engine::Director::getInstance();
    std::vector<std::string> m_searchPaths;
};

}  // namespace accounttest
