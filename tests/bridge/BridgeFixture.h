// Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "bridge/HostCallbacks.h"
#include "engine/core/Director.h"
#include "host/TestHost.h"

namespace bridgetest {

// A test host installed for the test, the bridge's callbacks registered with it, and what
// the host and the main thread still owe delivered before the next test.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_host = std::make_shared<host::TestHost>();
        host::installHost(m_host);
        hostcallbacks::registerAll();
    }

    void TearDown() override {
        m_host->waitIdle();
        runMainThread();
        host::installHost(nullptr);
    }

    // Runs what host threads have handed to the main thread.
    static void runMainThread() { engine::Director::getInstance()->mainLoop(); }

    std::shared_ptr<host::TestHost> m_host;
};

}  // namespace bridgetest
