/*
 * Shows a radar picture with a hint and a back button, starts a Bluetooth scan and gives each
 * newly reported device a button on a circle round the radar. The radar's middle is fixed before
 * the scan starts, because device reports place their buttons around it. Device ids and buttons
 * sit in two parallel lists, and a button's tag is the index into both. A tap stops the scan and
 * connects that device; a report of a connection then replaces the scene.
 */
#include "cardgame/WumbleBlueScene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/Helpers.h"
#include "app/TexturePacker.h"
#include "app/TouchAnswer.h"
#include "bridge/BlueDeviceListener.h"
#include "cardgame/WumbleMainScene.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Button.h"

namespace {

using TexturePacker::WumbleMain;

constexpr double kPi = 3.14159265358979323846;

float artScale() {
    return adaptation(engine::Vec2(1920, 1080));
}

}  // namespace

WumbleBlueScene* WumbleBlueScene::create() {
    auto* scene = new WumbleBlueScene();
    return engine::finishCreate(scene, scene->init());
}

WumbleBlueScene::~WumbleBlueScene() {
    // The listener's callbacks capture this scene, so it must not outlive the scene.
    delete m_blueDeviceListener;
}

bool WumbleBlueScene::init() {
    if (!BaseScene::init()) {
        return false;
    }
    auto* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const float a = artScale();

    auto* background = engine::DrawNode::create();
    background->drawSolidRect(engine::Vec2(0, 0), engine::Vec2(visible.width, visible.height),
                              createColor4FWithStr("7ad4f9", 1));
    background->setPosition(origin);
    addChild(background);

    m_backButton = engine::Button::create(WumbleMain::wumble_back, WumbleMain::wumble_back, "",
                                          engine::TextureResType::PLIST);
    // Without a button there is nothing to place or tap, and backButton() returns null.
    if (m_backButton != nullptr) {
        m_backButton->setScale(a);
        const engine::Size size = m_backButton->getContentSize();
        // The position is the button's middle, so half the scaled size plus 15 leaves a margin of
        // 15 to the left and top edges: 100 wide at scale 0.5 puts the middle at origin.x + 40.
        m_backButton->setPosition(origin.x + size.width * a / 2 + 15,
                                  origin.y + visible.height - size.height * a / 2 - 15);
        touchAnswer(
            m_backButton,
            [](engine::Ref*) {
                // The handler captures nothing, so the static call after the replacement does not
                // depend on this scene.
                engine::Director::getInstance()->replaceScene(WumbleMainScene::create());
                BlueDeviceListener::cancelScan();
            },
            a * 1.2f, a);
        addChild(m_backButton);
    }

    // Stays 0 when the hint can't be made, which leaves the radar in the exact middle; otherwise
    // the radar moves up by half the hint's height, 10 for a hint 20 high.
    float hintHeight = 0;
    if (auto* hint = engine::Label::createWithSystemFont(kHint, "", 14)) {
        hintHeight = hint->getContentSize().height;
        hint->setPosition(origin.x + visible.width / 2, origin.y + hintHeight / 2 + 10);
        addChild(hint);
    }
    m_radarCentre =
        engine::Vec2(origin.x + visible.width / 2, origin.y + visible.height / 2 + hintHeight / 2);

    const uint8_t ringOpacity[] = {200, 150, 100};
    for (int i = 0; i < 3; ++i) {
        auto* ring = WumbleMain::createWumble_bluesearch_pic_backgroundSprite();
        if (ring == nullptr) {
            continue;
        }
        ring->setPosition(m_radarCentre);
        const float height = ring->getContentSize().height;
        if (height > 0) {
            // The rings are sized by the visible height, not by the art scale: 0.4, 0.56 and 0.72
            // of it, so 400, 560 and 720 on a height of 1000. A height of zero is skipped because
            // it is the divisor.
            ring->setScale((1 + 0.4f * static_cast<float>(i)) * (0.4f * visible.height / height));
        }
        ring->setOpacity(ringOpacity[i]);
        addChild(ring, 10 + i);
    }
    if (auto* reader = WumbleMain::createWumble_bluesearch_pic_blueSprite()) {
        reader->setPosition(m_radarCentre);
        reader->setScale(a);
        addChild(reader, 100);
    }

    // Comes after the picture is built, since a device report needs m_radarCentre, and before
    // scan(), so that reports find their handler.
    m_blueDeviceListener =
        new BlueDeviceListener([this](bool connected) { onConnection(connected); }, nullptr,
                               [this](const std::string& deviceId, const std::string& label) {
                                   onDeviceFound(deviceId, label);
                               });
    BlueDeviceListener::scan();
    return true;
}

void WumbleBlueScene::onDeviceFound(const std::string& deviceId, const std::string& label) {
    engine::logf(engine::LogPriority::Error, "main", "---------> scan device: %s-%s \n",
                 deviceId.c_str(), label.c_str());
    // A device reported again keeps its first button and label; a second entry would show it
    // twice.
    for (const auto& known : m_deviceIds) {
        if (known == deviceId) {
            return;
        }
    }
    const size_t tag = m_deviceIds.size();
    m_deviceIds.push_back(deviceId);
    engine::Button* button = engine::Button::create(WumbleMain::wumble_bluesearch_pic_fontbj,
                                                    WumbleMain::wumble_bluesearch_pic_fontbj, "",
                                                    engine::TextureResType::PLIST);
    // Stored even when null, so that both lists stay the same length and later tags still point at
    // the right id.
    m_deviceButtons.push_back(button);
    if (button == nullptr) {
        return;
    }
    const float a = artScale();
    button->setScale(a);
    // The scale has to be set first, because the search for a spot measures the scaled button. The
    // button is already in m_deviceButtons, so the search skips it by address.
    button->setPosition(freeSpotOnRing(*button));
    if (auto* name = engine::Label::createWithSystemFont(label, "", 12)) {
        // A child is placed in the button's own unscaled coordinates, hence the content size
        // without the scale; the label then scales with the button.
        name->setPosition(button->getContentSize().width / 2, button->getContentSize().height / 2);
        name->setTextColor(engine::Color4B{0x35, 0xa1, 0xec, 255});
        button->addChild(name);
    }
    button->setTag(static_cast<int>(tag));
    touchAnswer(
        button,
        [this](engine::Ref* sender) {
            const int index = static_cast<engine::Button*>(sender)->getTag();
            // The sign is tested before the cast, which would turn a negative tag into a huge
            // index.
            if (index < 0 || static_cast<size_t>(index) >= m_deviceIds.size()) {
                return;
            }
            BlueDeviceListener::cancelScan();
            BlueDeviceListener::connect(m_deviceIds[static_cast<size_t>(index)]);
        },
        a * 1.2f, a);
    addChild(button, 101);
}

void WumbleBlueScene::onConnection(bool connected) {
    engine::logf(engine::LogPriority::Error, "main", "------------->connected: %s \n",
                 connected ? "true" : "false");
    // A failed connection leaves the scene and its buttons up, so a device can be tapped again.
    if (!connected) {
        engine::log(engine::LogPriority::Error, "main", "-------connect fial\n");
        return;
    }
    engine::Director::getInstance()->replaceScene(WumbleMainScene::create());
}

engine::Vec2 WumbleBlueScene::freeSpotOnRing(const engine::Button& button) const {
    // with a little room around it, so that two buttons never share an edge
    const float room = 0.1f * button.getContentSize().height * button.getScaleY();
    // For content of 200 by 50 at scale 0.5, room is 2.5 and the tested box is 102.5 by 27.5.
    const engine::Size size(button.getContentSize().width * button.getScaleX() + room,
                            button.getContentSize().height * button.getScaleY() + room);
    // the width before scaling: the buttons ring the radar at the same place on every screen
    const float reach = 1.8f * (button.getContentSize().width / 2);
    // Angles are in radians from the radar's middle; a button 200 wide unscaled has a reach of
    // 180, so angle 0 lies 180 to the right.
    auto spotAt = [&](double theta) {
        return engine::Vec2(m_radarCentre.x + static_cast<float>(std::cos(theta)) * reach,
                            m_radarCentre.y + static_cast<float>(std::sin(theta)) * reach);
    };
    // how much of a button at `spot` lies over the buttons already shown
    auto overlapAt = [&](const engine::Vec2& spot) {
        float covered = 0;
        for (const engine::Button* shown : m_deviceButtons) {
            if (shown == nullptr || shown == &button) {
                continue;
            }
            const engine::Rect box = shown->getBoundingBox();
            const float w = std::min(spot.x + size.width / 2, box.getMaxX()) -
                            std::max(spot.x - size.width / 2, box.getMinX());
            const float h = std::min(spot.y + size.height / 2, box.getMaxY()) -
                            std::max(spot.y - size.height / 2, box.getMinY());
            // Each side is the smaller far edge minus the larger near edge, negative when the
            // boxes are apart. Both must be positive, as two negatives would multiply to a false
            // overlap.
            if (w > 0 && h > 0) {
                covered += w * h;
            }
        }
        return covered;
    };
    // the random angle, or the nearest one either way round where the button is clear of
    // the others; on a full ring, the angle where it covers them least
    const double theta = static_cast<double>(lrand48()) / 2147483648.0 * 2 * kPi;
    constexpr int kSteps = 360;
    engine::Vec2 best = spotAt(theta);
    float bestOverlap = overlapAt(best);
    for (int k = 1; k < kSteps && bestOverlap > 0; ++k) {
        // Runs 1, -1, 2, -2 and so on up to 180, so with the start each whole degree is tried
        // once, nearest first. The strict comparison below keeps the nearer spot on a tie.
        const int turn = (k + 1) / 2 * (k % 2 == 1 ? 1 : -1);
        const engine::Vec2 spot = spotAt(theta + turn * 2 * kPi / kSteps);
        const float overlap = overlapAt(spot);
        if (overlap < bestOverlap) {
            best = spot;
            bestOverlap = overlap;
        }
    }
    return best;
}

engine::Button* WumbleBlueScene::deviceButton(size_t tag) const {
    return tag < m_deviceButtons.size() ? m_deviceButtons[tag] : nullptr;
}
