// Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "account/LoginScene.h"
#include "app/BaseScene.h"
#include "app/Helpers.h"
#include "bridge/HostCallbacks.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "host/Host.h"
#include "host/NativeMethods.h"
#include "host/TestHost.h"
#include "net/Http.h"
#include "net/WorkerThreads.h"
#include "store/DataBase.h"
#include "store/DataTableFile.h"
#include "store/DataTableUser.h"
#include "store/DataTableWebServiceDataCache.h"
#include "support/FakeAppRoutes.h"
#include "support/FreshTables.h"

namespace nettest {

inline constexpr const char* kBase = "http://service.test:8080";
inline constexpr long kNow = 1'700'000'000;

// A scene that remembers the files it was told about.
class RecordingScene : public BaseScene {
public:
    static RecordingScene* create() {
        auto* scene = new RecordingScene();
        return engine::finishCreate(scene, scene->init());
    }
    void refreshSource(const DataFileInfo& file) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files.push_back(file);
    }
    std::vector<DataFileInfo> files() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_files;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<DataFileInfo> m_files;
};

// Texts handed to a callback, with the thread and request it came on.
struct Delivery {
    Http* request = nullptr;
    std::string text;
    std::thread::id thread;
};

class Deliveries {
public:
    Http::SuccessCallBack callback() {
        return [this](Http* request, std::string text) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back(Delivery{request, std::move(text), std::this_thread::get_id()});
        };
    }
    std::vector<Delivery> items() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items;
    }
    size_t size() const { return items().size(); }

private:
    mutable std::mutex m_mutex;
    std::vector<Delivery> m_items;
};

class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::LogBuffer::clear();
        m_host = std::make_shared<host::TestHost>();
        host::installHost(m_host);
        ASSERT_TRUE(testsupport::freshTables(testsupport::SignedInTables{}));
        Http::token.set("");
        Http::setServiceBaseUrl(kBase);
        Http::setClock([this] { return m_now.load(); });
        m_routes.loginScene = []() -> engine::Scene* { return LoginScene::create(); };
        Http::registerHostCallbacks();
        hostcallbacks::registerAll();
        setConnectivity(1);
    }

    void TearDown() override {
        settle();
        engine::Director::getInstance()->end();
        host::installHost(nullptr);
        Http::setClock(nullptr);
    }

    // Host codes: 0 none, 1 usable (state 0), 2 usable (state 1); others unknown.
    void setConnectivity(int hostCode) {
        m_host->fireAndWait(host::natives::kNetStateChange, {hostCode});
    }

    // Until the host has delivered everything and no worker runs.
    void settle() {
        m_host->waitIdle();
        for (;;) {
            net::WorkerThreads::waitUntilIdle();
            m_host->waitIdle();
            if (net::WorkerThreads::running() == 0) {
                return;
            }
        }
    }

    void storeCached(const std::string& url, const Http::Parameters* parameters,
                     const std::string& answer, long date) {
        ASSERT_TRUE(DataTableWebServiceDataCache::instance()->insert(DataWebServiceDataCacheInfo(
            "row-" + std::to_string(m_rows++), Http::cacheKey(url, parameters), strToSqlStr(answer),
            date)));
    }

    testsupport::FakeAppRoutes m_routes;
    std::shared_ptr<host::TestHost> m_host;
    std::atomic<long> m_now{kNow};
    int m_rows = 0;
};

}  // namespace nettest
