/*
 * Fires host reports for connectivity, call state and NFC and compares the state kept afterwards
 * with the values passed to bound callbacks. Connectivity and call state share a table of steps in
 * which each step lists the whole history of told values, so an extra or missing callback shows up
 * at that step. State and bindings are reached through free and static functions rather than the
 * fixture, so a test first brings them to a known state and the fixture unbinds at the end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "BridgeFixture.h"
#include "bridge/NFCDeviceListener.h"
#include "bridge/NetWorkStateListener.h"
#include "bridge/PhoneStateListener.h"
#include "host/NativeMethods.h"

namespace {

using bridgetest::BridgeTest;
namespace natives = host::natives;

class StateListeners : public BridgeTest {
protected:
    void TearDown() override {
        // The bound lambdas capture locals of the test body by reference, so they have to be
        // unbound before another report could call them.
        unbindNetWorkStateListener();
        unbindPhoneStateListener();
        BridgeTest::TearDown();
    }
};

// One host report after another: the state it leaves, and every value told so far.
struct Step {
    int code;
    int state;
    std::vector<int> told;
};

TEST_F(StateListeners, ConnectivityAndCallStateCodesMapAndOnlyChangesAreTold) {
    std::vector<int> told;
    bool onHostThread = true;
    auto listener = [&](int state) {
        told.push_back(state);
        onHostThread = onHostThread && m_host->isHostThread();
    };
    const struct {
        const char* what;
        host::NativeMethod report;
        std::function<void()> start;  // from a known state, with the listener bound
        std::function<int()> state;
        std::vector<Step> steps;
    } cases[] = {
        {"connectivity",
         natives::kNetStateChange,
         [&] {
             // Reported before binding, so the starting value stays out of told and code 1 in the
             // first step counts as a change.
             NetWorkStateListener::report(NetWorkStateListener::NetUnknown);
             bindNetWorkStateListener(listener);
         },
         [] { return static_cast<int>(getNetWorkState()); },
         {{1, 0, {0}},
          {1, 0, {0}},
          {7, 3, {0, 3}},
          {-1, 3, {0, 3}},
          {0, 2, {0, 3, 2}},
          {2, 1, {0, 3, 2, 1}},
          {3, 3, {0, 3, 2, 1, 3}}}},
        {"call state",
         natives::kPhoneStateChange,
         [&] {
             // Idle is state 0, so the first step's code 5, which also maps to 0, changes nothing
             // and told stays empty.
             PhoneStateListener::report(PhoneStateListener::PhoneIdle);
             bindPhoneStateListener(listener);
         },
         [] { return static_cast<int>(getPhoneState()); },
         {{5, 0, {}},
          {1, 1, {1}},
          {1, 1, {1}},
          {2, 2, {1, 2}},
          {-3, 0, {1, 2, 0}},
          {0, 0, {1, 2, 0}},
          {2, 2, {1, 2, 0, 2}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases append to the same vector, so the first case's history has to go before the
        // second starts.
        told.clear();
        c.start();
        for (const Step& step : c.steps) {
            // fireAndWait returns once the report is handled, so state and told can be read
            // straight away. A report that was not delivered ends the test, since the later
            // histories build on it.
            ASSERT_EQ(host::NativeCallResult::Called, m_host->fireAndWait(c.report, {step.code}));
            EXPECT_EQ(step.state, c.state()) << "code " << step.code;
            EXPECT_EQ(step.told, told) << "code " << step.code;
        }
    }
    EXPECT_TRUE(onHostThread);
}

TEST_F(StateListeners, BindingReplacesTheListenerAndUnbindingRemovesIt) {
    NetWorkStateListener::report(NetWorkStateListener::NetUnknown);
    int first = 0;
    int second = 0;
    bindNetWorkStateListener([&](NetWorkStateListener::NetWorkState) { ++first; });
    bindNetWorkStateListener([&](NetWorkStateListener::NetWorkState) { ++second; });
    m_host->fireAndWait(natives::kNetStateChange, {1});
    EXPECT_EQ(0, first);
    EXPECT_EQ(1, second);
    unbindNetWorkStateListener();
    // Code 0 differs from the state left by code 1, so a listener still bound would be told and
    // second would reach 2.
    m_host->fireAndWait(natives::kNetStateChange, {0});
    EXPECT_EQ(1, second);
    // the state still follows the host with nobody bound
    EXPECT_EQ(NetWorkStateListener::NetNotConnected, getNetWorkState());
}

TEST_F(StateListeners, NfcStateIsToldOnceEachTimeItChanges) {
    // Starting from off makes the first flag 1 a change, whatever an earlier test left behind.
    if (getNFCState()) {
        m_host->fireAndWait(natives::kNFCStateChange, {0});
    }
    std::vector<bool> first;
    std::vector<bool> second;
    // Unlike the bound listeners above, both objects are told of a change. One gets a null second
    // callback and the other a real one, and the state history must be the same for both.
    NFCDeviceListener a([&](bool on) { first.push_back(on); }, nullptr);
    NFCDeviceListener b([&](bool on) { second.push_back(on); }, [](int) {});
    struct {
        int flag;
        bool state;
        std::vector<bool> told;
    } steps[] = {
        {1, true, {true}},
        {1, true, {true}},
        {2, true, {true}},  // any non-zero flag means on
        {0, false, {true, false}},
        {0, false, {true, false}},
        {-1, true, {true, false, true}},
    };
    for (const auto& step : steps) {
        m_host->fireAndWait(natives::kNFCStateChange, {step.flag});
        EXPECT_EQ(step.state, getNFCState()) << "flag " << step.flag;
        EXPECT_EQ(step.told, first) << "flag " << step.flag;
        EXPECT_EQ(step.told, second) << "flag " << step.flag;
    }
}

}  // namespace
