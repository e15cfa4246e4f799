// Main thread only, except refreshSource, which runs on a download's worker thread and hands
// its change to the main thread. The scan flow's names below are ScanFlow's, under its thread
// rule: every entry runs on one thread at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/BaseScene.h"
#include "cardgame/ScanFlow.h"
#include "store/DataFileInfo.h"
#include "store/DataUserInfo.h"

class BlueDeviceListener;
class NFCDeviceListener;
class PersonalCenter;

namespace engine {
class Button;
class Label;
class Sprite;
}  // namespace engine

// The card game's home: the user's head picture and name, the group buttons, the reader and
// NFC icons. The first home of a process registers the scan flow's listeners.
class WumbleMainScene : public BaseScene {
public:
    static WumbleMainScene* create();
    ~WumbleMainScene() override;
    // Builds the home and registers the process-wide scanning listeners, once per process.
    bool init() override;
    // Any thread: a downloaded file that is the user's head picture is shown.
    void refreshSource(const DataFileInfo& file) override;
    void updateUserInfo();

    // group button tags index DataCardBatchInfo::s_batchIdList
    static constexpr int kGroupButtonCount = 6;

    // What the home shows; for tests and the desktop program.
    engine::Button* blueButton() const { return m_blueButton; }
    engine::Button* nfcButton() const { return m_nfcButton; }
    engine::Button* headButton() const { return m_headButton; }
    engine::Button* groupButton(int tag) const;
    engine::Sprite* headPicture() const { return m_headSprite; }
    engine::Label* nameLabel() const { return m_nameLabel; }
    PersonalCenter* personalCenter() const { return m_personalCenter; }
    const DataUserInfo& userInfo() const { return m_userInfo; }
    bool buttonsEnabled() const { return m_enabled; }

    // The scan flow (ScanFlow), under the names its callers know.
    static constexpr const char* sm_checkoutCardAudioUpdateKey =
        ScanFlow::sm_checkoutCardAudioUpdateKey;
    static constexpr long sm_checkoutCardAudioUpdateOverTime =
        ScanFlow::sm_checkoutCardAudioUpdateOverTime;
    static constexpr const char* sm_cardAudioInfoApi = ScanFlow::sm_cardAudioInfoApi;
    static constexpr const char* sm_cardAudioInfoApiAnimal = ScanFlow::sm_cardAudioInfoApiAnimal;
    static constexpr const char* kScanSound = ScanFlow::kScanSound;
    static constexpr const char* kOfflineTips = ScanFlow::kOfflineTips;

    static void scanCard(int cardNumber) { ScanFlow::scanCard(cardNumber); }
    static void playAudio(const DataCardAudioInfo& audio) { ScanFlow::playAudio(audio); }
    static void registerScanListeners() { ScanFlow::registerScanListeners(); }
    static void onReaderData(const std::vector<unsigned char>& frame, double arrivedAt) {
        ScanFlow::onReaderData(frame, arrivedAt);
    }
    static void onReaderConnection(bool connected) { ScanFlow::onReaderConnection(connected); }
    static void onPhoneState(PhoneStateListener::PhoneState state) {
        ScanFlow::onPhoneState(state);
    }
    static bool readerConnected() { return ScanFlow::readerConnected(); }
    static void setClock(std::function<double()> clock) { ScanFlow::setClock(std::move(clock)); }
    static void setRandomSource(std::function<long()> random) {
        ScanFlow::setRandomSource(std::move(random));
    }
    static std::size_t audioIndexFor(long random, std::size_t count) {
        return ScanFlow::audioIndexFor(random, count);
    }
    static std::size_t drawAudioIndex(std::size_t count) { return ScanFlow::drawAudioIndex(count); }
    static std::size_t pendingEntries() { return ScanFlow::pendingEntries(); }
    static void resetScanState() { ScanFlow::resetScanState(); }

private:
    WumbleMainScene() = default;

    void addBackground();
    void addHead();
    void addBlueIcon();
    void addGroupButtons();
    void addNfcIcon();
    void addPersonalCenter();
    void showHeadPicture(const std::string& fileName);
    void onHeadDownloaded(const DataUserInfo& user, const std::string& fileName);
    void onPersonalCenterClosed();
    void refreshBlueIcon();

    // the scene's own listeners: owned, they leave their registries with the scene
    engine::Button* m_blueButton = nullptr;
    BlueDeviceListener* m_blueDeviceListener = nullptr;
    NFCDeviceListener* m_nfcDeviceListener = nullptr;
    engine::Sprite* m_headSprite = nullptr;
    DataUserInfo m_userInfo;
    PersonalCenter* m_personalCenter = nullptr;
    float m_headHalfWidth = 0;
    float m_headHalfHeight = 0;
    bool m_enabled = false;
    engine::Button* m_headButton = nullptr;
    engine::Button* m_nfcButton = nullptr;
    engine::Label* m_nameLabel = nullptr;
    std::vector<engine::Button*> m_groupButtons;
    // false once the scene is gone; work handed to the main thread checks it first
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
