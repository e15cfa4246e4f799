/*
 * Drives the reader pairing scene through the test host: scan reports, connection states and taps
 * go in, and the device list, the recorded host calls and the running scene are checked. A
 * `settle` stands between a report and the checks on the scene, so that the main thread has
 * handled the report first.
 */
#include <gtest/gtest.h>

#include "CardGameFixture.h"

namespace cardgametest {
namespace {

TEST_F(CardGameScenesTest, ThePairingSceneListsEachDeviceOnceAndConnectsTheOneTapped) {
    show(WumbleMainScene::create());  // the pairing scene is opened from the home
    auto* pairing = show(WumbleBlueScene::create());
    ASSERT_NE(pairing, nullptr);
    EXPECT_EQ(hostCalls("openDevice"), 1u);
    // The same id comes in three times and must give one entry: five reports in all leave the
    // three ids checked below, in order of first sight.
    for (int i = 0; i < 3; ++i) {
        m_host->fireAndWait(host::natives::kScanedDevice,
                            {std::string("AA:01"), std::string("Reader one")});
    }
    m_host->fireAndWait(host::natives::kScanedDevice,
                        {std::string("AA:02"), std::string("Reader two")});
    m_host->fireAndWait(host::natives::kScanedDevice,
                        {std::string("AA:03"), std::string("Reader three")});
    settle(2);
    ASSERT_EQ(pairing->deviceIds(), (std::vector<std::string>{"AA:01", "AA:02", "AA:03"}));
    // A button's tag is its index in `deviceIds()`, so the tap on button 1 further down must
    // connect "AA:02".
    for (size_t tag = 0; tag < 3; ++tag) {
        ASSERT_NE(pairing->deviceButton(tag), nullptr);
        EXPECT_EQ(pairing->deviceButton(tag)->getTag(), static_cast<int>(tag));
    }

    // the spots are random and may overlap: set apart, so that the tap finds the button meant
    const float apart = pairing->deviceButton(0)->getBoundingBox().size.width + 20;
    for (size_t tag = 0; tag < 3; ++tag) {
        pairing->deviceButton(tag)->setPosition(60 + apart * static_cast<float>(tag), 60);
    }
    tap(pairing->deviceButton(1));
    const auto connects = m_host->callsTo("connect");
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].arguments, (std::vector<std::string>{"AA:02"}));
    EXPECT_EQ(hostCalls("stopScan"), 1u);

    // State 1 keeps the user on the pairing scene with the list intact, so another reader can be
    // tapped. State 0 below leads to the home, whose icon then shows the connection.
    m_host->fireAndWait(host::natives::kConnectDeviceStateChange, {1});  // failed
    settle(2);
    EXPECT_EQ(running<WumbleBlueScene>(), pairing);
    EXPECT_EQ(pairing->deviceIds().size(), 3u);

    m_host->fireAndWait(host::natives::kConnectDeviceStateChange, {0});
    settle(2);
    auto* home = running<WumbleMainScene>();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->blueButton()->getShownImage(), "wumble_home_icon_blueteeth_yes.png");
}

TEST_F(CardGameScenesTest, ThePairingBackButtonReturnsHomeAndStopsTheScan) {
    auto* pairing = show(WumbleBlueScene::create());
    tap(pairing->backButton());
    EXPECT_NE(running<WumbleMainScene>(), nullptr);
    EXPECT_EQ(hostCalls("stopScan"), 1u);
}

}  // namespace
}  // namespace cardgametest
