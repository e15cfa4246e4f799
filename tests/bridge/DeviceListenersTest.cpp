/*
 * Checks how hex text is decoded and how Bluetooth and NFC events travel from the host to C++
 * listeners. Events enter through m_host->fire, which runs a native method on a host thread, or
 * through the listeners' static dispatch functions, called directly by the test. Received bytes
 * and NFC cards reach callbacks on the host thread at once, while scanned devices and connection
 * states wait until runMainThread(). A listener registers when constructed and leaves when
 * destroyed, so its lifetime decides whether it is called. Tests call waitIdle() before they read
 * what a host thread has written.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BridgeFixture.h"
#include "bridge/BlueDeviceListener.h"
#include "bridge/HexBytes.h"
#include "bridge/NFCDeviceListener.h"
#include "engine/core/Log.h"
#include "host/NativeMethods.h"

namespace {

using bridgetest::BridgeTest;
using Bytes = std::vector<unsigned char>;
namespace natives = host::natives;

class DeviceListeners : public BridgeTest {};

// Two digits make one byte, high digit first: "A1ff07" gives 10 * 16 + 1 = 161, then 255 and 7. A
// character that is not a digit counts as 0, so "G1" is 1 and "zz" is a single 0 byte. "0A0" loses
// its last digit and gives only 10.
TEST(HexBytes, ReadsDigitsInPairsAndDropsALoneLastOne) {
    struct {
        const char* hex;
        Bytes bytes;
    } cases[] = {
        {"A1ff07", {161, 255, 7}},
        {"0A0", {10}},
        {"G1", {1}},
        {"7", {}},
        {"", {}},
        {"zz", {0}},
        {"aB", {171}},
        {"00ff10", {0, 255, 16}},
        {"AB03002A", {0xab, 0x03, 0x00, 0x2a}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.bytes, hexToBytes(c.hex)) << c.hex;
    }
    // 'g', 'G' and '/' sit right next to the valid ranges in ASCII, so they catch a range check
    // that is off by one. The result 0 does not tell '0' from an invalid character.
    struct {
        char digit;
        int value;
    } digits[] = {{'0', 0},  {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10},
                  {'F', 15}, {'g', 0}, {'G', 0},  {' ', 0},  {'/', 0}};
    for (const auto& d : digits) {
        EXPECT_EQ(d.value, charToHex(d.digit)) << d.digit;
    }
}

TEST_F(DeviceListeners, RecvDataLogsAndDeliversTheBytesOnTheHostThread) {
    std::vector<Bytes> received;
    // Starts true and is and-ed on each call, so one delivery on a wrong thread is enough to turn
    // it false.
    bool onHostThread = true;
    BlueDeviceListener listener(
        nullptr,
        [&](const Bytes& bytes) {
            received.push_back(bytes);
            onHostThread = onHostThread && m_host->isHostThread();
        },
        nullptr);
    // Emptied first, so that the line found below was logged by this test.
    engine::LogBuffer::clear();
    for (const char* hex : {"A1ff07", "0A0", "G1", "7", ""}) {
        m_host->fire(natives::kRecvData, {std::string(hex)});
    }
    // The callback writes received on the host thread; reading it is in order only once the host
    // is idle. Text that decodes to nothing still causes a delivery, hence the two empty entries.
    m_host->waitIdle();
    // at once: nothing waits for the main thread
    EXPECT_EQ((std::vector<Bytes>{{161, 255, 7}, {10}, {1}, {}, {}}), received);
    EXPECT_TRUE(onHostThread);
    EXPECT_TRUE(engine::LogBuffer::contains("E/main: -------------> A1ff07 \n"));
}

TEST_F(DeviceListeners, DispatchReachesEveryListenerInCreationOrder) {
    std::vector<std::string> order;
    // Held by pointer so that it can be destroyed halfway through the test while the second
    // listener stays registered.
    auto first = std::make_unique<BlueDeviceListener>(
        [&](bool) { order.push_back("first connect"); },
        [&](const Bytes&) { order.push_back("first data"); },
        [&](const std::string&, std::string) { order.push_back("first device"); });
    BlueDeviceListener second(
        [&](bool) { order.push_back("second connect"); },
        [&](const Bytes&) { order.push_back("second data"); },
        [&](const std::string&, std::string) { order.push_back("second device"); });
    BlueDeviceListener::_onRecvedData({1});
    BlueDeviceListener::_onConnectStateChanged(true);
    BlueDeviceListener::_onScanDevice("id", "name");
    EXPECT_EQ((std::vector<std::string>{"first data", "second data", "first connect",
                                        "second connect", "first device", "second device"}),
              order);

    order.clear();
    // From here on the dispatches must skip the first listener and still reach the second.
    first.reset();
    BlueDeviceListener::_onRecvedData({1});
    BlueDeviceListener::_onConnectStateChanged(false);
    BlueDeviceListener::_onScanDevice("id", "name");
    EXPECT_EQ((std::vector<std::string>{"second data", "second connect", "second device"}), order);
}

TEST_F(DeviceListeners, EmptyCallbacksAreSkipped) {
    int data = 0;
    int cards = 0;
    // Null callbacks have to be tested before the call, since calling an empty std::function
    // throws std::bad_function_call.
    BlueDeviceListener onlyData(
        nullptr, [&](const Bytes&) { ++data; }, nullptr);
    NFCDeviceListener onlyCards(nullptr, [&](int) { ++cards; });
    BlueDeviceListener::_onConnectStateChanged(true);
    BlueDeviceListener::_onScanDevice("id", "name");
    // An empty byte vector is still an event: the data callback runs and the count becomes 1.
    BlueDeviceListener::_onRecvedData({});
    NFCDeviceListener::NfcStateChange(true);
    NFCDeviceListener::NfcScanCard(3);
    EXPECT_EQ(1, data);
    EXPECT_EQ(1, cards);
}

TEST_F(DeviceListeners, ScannedDevicesAndConnectStatesAreHandedToTheMainThread) {
    std::vector<std::string> devices;
    std::vector<bool> states;
    bool onMain = true;
    auto* director = engine::Director::getInstance();
    BlueDeviceListener listener(
        [&](bool connected) {
            states.push_back(connected);
            onMain = onMain && director->isMainThread();
        },
        nullptr,
        [&](const std::string& id, std::string name) {
            devices.push_back(id + " " + name);
            onMain = onMain && director->isMainThread();
        });
    // The name is UTF-8 outside ASCII and must arrive unchanged.
    m_host->fire(natives::kScanedDevice, {std::string("00:11"), std::string("读卡器")});
    // State 0 means connected and gives true; 3 and -1 both give false. The number must not be
    // read as a C boolean, which would turn the results round.
    m_host->fire(natives::kConnectDeviceStateChange, {0});
    m_host->fire(natives::kConnectDeviceStateChange, {3});
    m_host->fire(natives::kConnectDeviceStateChange, {-1});
    m_host->waitIdle();
    // The host thread is done, yet nothing has been called: the events are queued for the main
    // thread and arrive, in order, when it next runs.
    EXPECT_TRUE(devices.empty());
    EXPECT_TRUE(states.empty());

    runMainThread();
    EXPECT_EQ((std::vector<std::string>{"00:11 读卡器"}), devices);
    EXPECT_EQ((std::vector<bool>{true, false, false}), states);
    EXPECT_TRUE(onMain);
}

TEST_F(DeviceListeners, NfcCardsAreDeliveredEveryTimeOnTheHostThread) {
    std::vector<int> cards;
    bool onHostThread = true;
    NFCDeviceListener listener(nullptr, [&](int number) {
        cards.push_back(number);
        onHostThread = onHostThread && m_host->isHostThread();
    });
    // The same card twice gives two calls, as repeats are not filtered out. No main loop runs
    // here, so the calls cannot have waited for it.
    m_host->fire(natives::kScanCard, {42});
    m_host->fire(natives::kScanCard, {42});
    m_host->fire(natives::kScanCard, {7});
    m_host->waitIdle();
    EXPECT_EQ((std::vector<int>{42, 42, 7}), cards);
    EXPECT_TRUE(onHostThread);
}

TEST_F(DeviceListeners, NfcListenersAreCalledInCreationOrderUntilDestroyed) {
    std::vector<std::string> order;
    auto first = std::make_unique<NFCDeviceListener>([&](bool) { order.push_back("first"); },
                                                     [&](int) { order.push_back("first card"); });
    NFCDeviceListener second([&](bool) { order.push_back("second"); },
                             [&](int) { order.push_back("second card"); });
    // These static calls run on the test's own thread, so order can be compared without waiting
    // for the host.
    NFCDeviceListener::NfcStateChange(true);
    NFCDeviceListener::NfcScanCard(1);
    first.reset();
    NFCDeviceListener::NfcScanCard(2);
    EXPECT_EQ(
        (std::vector<std::string>{"first", "second", "first card", "second card", "second card"}),
        order);
    // The first listener's destructor has taken it out of the registry, which leaves the second.
    EXPECT_EQ(1u, NFCDeviceListener::listenerCount());
}

// A scene change inside a dispatch: listeners destroyed before their turn are not called,
// ones created during the walk wait for the next one, and nothing deadlocks.
TEST_F(DeviceListeners, ACallbackMayCreateAndDestroyListenersDuringTheWalk) {
    std::vector<std::string> order;
    std::unique_ptr<BlueDeviceListener> first;
    std::unique_ptr<BlueDeviceListener> second;
    std::unique_ptr<BlueDeviceListener> created;
    first = std::make_unique<BlueDeviceListener>(
        nullptr, nullptr, [&](const std::string&, std::string) {
            order.push_back("first");
            // The second listener is gone before the walk gets to it, so the walk has to check
            // that a listener is still registered before calling it.
            second.reset();
            // The lines after this still use the lambda's captures, so the dispatcher must keep
            // the callback alive until it returns. The destructor must not wait for the running
            // call either, because that call is its own caller.
            first.reset();  // itself, mid-call
            created = std::make_unique<BlueDeviceListener>(
                nullptr, nullptr,
                [&](const std::string&, std::string) { order.push_back("created"); });
        });
    second = std::make_unique<BlueDeviceListener>(
        nullptr, nullptr, [&](const std::string&, std::string) { order.push_back("second"); });
    BlueDeviceListener third(nullptr, nullptr,
                             [&](const std::string&, std::string) { order.push_back("third"); });

    BlueDeviceListener::_onScanDevice("id", "name");
    EXPECT_EQ((std::vector<std::string>{"first", "third"}), order);
    order.clear();
    // The new listener was added behind the third one, so a second walk calls "third" before
    // "created".
    BlueDeviceListener::_onScanDevice("id", "name");
    EXPECT_EQ((std::vector<std::string>{"third", "created"}), order);
}

// The destructor returns only once a callback running on a host thread has left.
TEST_F(DeviceListeners, DestroyingAListenerWaitsForItsCallbackOnAHostThread) {
    // Atomic, because the host thread sets these flags while the main thread reads them.
    std::atomic<bool> entered{false};
    std::atomic<bool> left{false};
    auto listener = std::make_unique<BlueDeviceListener>(
        nullptr,
        [&](const Bytes&) {
            entered = true;
            // stay inside until the main thread has taken the listener out of the registry
            while (BlueDeviceListener::listenerCount() != 0) {
                std::this_thread::yield();
            }
            left = true;
        },
        nullptr);
    m_host->fire(natives::kRecvData, {std::string("01")});
    // Waits until the callback is really running. If the listener were destroyed before that, the
    // event could find nobody, and left would stay false.
    while (!entered) {
        std::this_thread::yield();
    }
    // The destructor must first unregister the listener, which brings the count to 0 and lets the
    // callback leave, and only then wait for it. In the opposite order both threads would wait for
    // ever. No waitIdle() follows, so left being true depends on that wait alone.
    listener.reset();
    EXPECT_TRUE(left);
}

}  // namespace
