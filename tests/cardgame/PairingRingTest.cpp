/*
 * Checks where the pairing scene puts the buttons of found devices. Each test seeds lrand48 first,
 * because the random angles come from it, then has pairingWith() start a scene and feed it devices
 * through the test host, and reads positions, boxes and tags back from the scene. The fixture
 * replaces process-wide state (director, host, search paths), so TearDown has to undo what SetUp
 * did.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/TexturePacker.h"
#include "assetgen/AssetPaths.h"
#include "bridge/HostCallbacks.h"
#include "cardgame/WumbleBlueScene.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/ui/Button.h"
#include "host/Host.h"
#include "host/NativeMethods.h"
#include "host/TestHost.h"

namespace {

// The pairing scene on the app's artwork at the phone's 1920 x 1080 design, its devices
// reported by the test host.
class PairingRingTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* director = engine::Director::getInstance();
        // The view must exist before its design size can be set. Frame and design are both 16:9
        // (1280 / 720 = 1920 / 1080), so NoBorder scales by 2/3 and crops nothing.
        director->setOpenGLView(engine::GLView::createWithFrameSize("test", {1280, 720}));
        director->getOpenGLView()->setDesignResolutionSize(1920, 1080,
                                                           engine::ResolutionPolicy::NoBorder);
        m_host = std::make_shared<host::TestHost>();
        host::installHost(m_host);
        hostcallbacks::registerAll();
        auto* files = engine::FileUtils::getInstance();
        // Saved before the next line replaces them, since TearDown puts this list back for later
        // tests.
        m_searchPaths = files->getSearchPaths();
        files->setSearchPaths({assetgen::kAppAssetsDir});
        TexturePacker::WumbleMain::addSpriteFramesToCache();
    }

    void TearDown() override {
        // Lets the host finish its calls while the director they may reach still exists.
        m_host->waitIdle();
        engine::Director::getInstance()->end();
        host::installHost(nullptr);
        engine::FileUtils::getInstance()->setSearchPaths(m_searchPaths);
    }

    // A new pairing scene that has found `count` devices.
    WumbleBlueScene* pairingWith(int count) {
        auto* director = engine::Director::getInstance();
        WumbleBlueScene* scene = WumbleBlueScene::create();
        if (scene == nullptr) {
            return nullptr;
        }
        director->runWithScene(scene);
        // runWithScene only queues the scene; this loop makes it the running one before any device
        // is reported.
        director->mainLoop();
        for (int i = 0; i < count; ++i) {
            // The index makes each address and name distinct, and waiting after each report keeps
            // the arrival order equal to i.
            m_host->fireAndWait(host::natives::kScanedDevice,
                                {"AA:" + std::to_string(i), "Reader " + std::to_string(i)});
        }
        m_host->waitIdle();
        director->mainLoop();
        return scene;
    }

    std::shared_ptr<host::TestHost> m_host;
    std::vector<std::string> m_searchPaths;
};

// The comparisons are strict, so boxes that merely touch do not overlap: for x ranges 0..10 and
// 10..20, 10 < 10 is false.
bool overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

TEST_F(PairingRingTest, NoTwoDeviceButtonsOverlapAndEachStaysOnTheRing) {
    struct Case {
        int devices;
        long seed;  // of the random angles; 0 leaves lrand48 as a process starts it
    };
    const Case cases[] = {{2, 0}, {3, 0}, {2, 1}, {3, 2}, {3, 7},   {4, 3},
                          {5, 4}, {6, 5}, {8, 6}, {8, 9}, {12, 11}, {14, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.devices) + " devices, seed " + std::to_string(c.seed));
        if (c.seed == 0) {
            // seed48 takes the low 16 bits first, so these words form the state 0x1234abcd330e.
            // Earlier cases have moved the generator on, so it has to be set back explicitly.
            unsigned short start[3] = {0x330e, 0xabcd, 0x1234};  // lrand48's own start
            seed48(start);
        } else {
            srand48(c.seed);
        }
        WumbleBlueScene* scene = pairingWith(c.devices);
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(scene->deviceIds().size(), static_cast<size_t>(c.devices));
        for (int i = 0; i < c.devices; ++i) {
            const engine::Button* button = scene->deviceButton(static_cast<size_t>(i));
            ASSERT_NE(button, nullptr);
            // the ring keeps its radius: 1.8 half widths of the unscaled button
            const engine::Vec2 offset = button->getPosition() - scene->radarCentre();
            // 1.8 half widths are 0.9 of the full width: a button 200 wide sits 180 from the
            // centre.
            EXPECT_NEAR(std::hypot(offset.x, offset.y), 0.9f * button->getContentSize().width,
                        0.01f);
            // Comparing with lower indices only takes each pair once, 91 pairs for 14 devices.
            for (int j = 0; j < i; ++j) {
                EXPECT_FALSE(overlap(button->getBoundingBox(),
                                     scene->deviceButton(static_cast<size_t>(j))->getBoundingBox()))
                    << "buttons " << j << " and " << i;
            }
        }
    }
}

TEST_F(PairingRingTest, AFullRingStillGivesEveryDeviceItsButton) {
    srand48(5);
    // With 40 devices only the existence and tag of the buttons are checked, not their spacing.
    WumbleBlueScene* scene = pairingWith(40);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->deviceIds().size(), 40u);
    for (size_t tag = 0; tag < 40; ++tag) {
        ASSERT_NE(scene->deviceButton(tag), nullptr);
        EXPECT_EQ(scene->deviceButton(tag)->getTag(), static_cast<int>(tag));
    }
}

}  // namespace
