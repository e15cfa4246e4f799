// The card game home as the user sees it: head picture and name, logo, product picture,
// the group buttons and the reader and NFC icons. The scan flow is ScanFlow's.
#include "cardgame/WumbleMainScene.h"

#include <utility>

#include "app/AppFont.h"
#include "app/Helpers.h"
#include "app/PersonalCenter.h"
#include "app/TexturePacker.h"
#include "app/TouchAnswer.h"
#include "app/UserHead.h"
#include "bridge/BlueDeviceListener.h"
#include "bridge/HostCalls.h"
#include "bridge/NFCDeviceListener.h"
#include "cardgame/ScanFlow.h"
#include "cardgame/WumbleBlueScene.h"
#include "cardgame/WumbleCardListScene.h"
#include "cardgame/WumbleCardListScrollView.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/shaders/ProgramState.h"
#include "engine/shaders/ShaderProgram.h"
#include "engine/shaders/ShaderProgramCache.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureCache.h"
#include "engine/ui/Button.h"
#include "store/DataCardBatchInfo.h"
#include "store/DataTableFile.h"
#include "store/DataTableUser.h"

namespace {

// References to the frame names, not copies: binding them reads no string, so the order in which
// source files initialise their statics does not matter.
const std::string& kBlueConnectedFrame = TexturePacker::WumbleMain::wumble_home_icon_blueteeth_yes;
const std::string& kBlueDisconnectedFrame =
    TexturePacker::WumbleMain::wumble_home_icon_blueteeth_no;
const std::string& kNfcOnFrame = TexturePacker::WumbleMain::wumble_home_icon_nfc_on;
const std::string& kNfcOffFrame = TexturePacker::WumbleMain::wumble_home_icon_nfc_off;
constexpr const char* kDefaultHead = "DefaultHead.png";

// by tag; the tag indexes DataCardBatchInfo::s_batchIdList
const std::string* const kGroupFrames[WumbleMainScene::kGroupButtonCount] = {
    &TexturePacker::WumbleMain::wumble_home_animal,
    &TexturePacker::WumbleMain::wumble_home_abc,
    &TexturePacker::WumbleMain::wumble_home_sky,
    &TexturePacker::WumbleMain::wumble_home_earth,
    &TexturePacker::WumbleMain::wumble_home_history,
    &TexturePacker::WumbleMain::wumble_home_chinese,
};

// The same frame serves as the normal and the pressed picture.
engine::Button* frameButton(const std::string& frame) {
    return engine::Button::create(frame, frame, "", engine::TextureResType::PLIST);
}

float artScale() {
    return adaptation(engine::Vec2(1920, 1080));
}

}  // namespace

WumbleMainScene* WumbleMainScene::create() {
    auto* scene = new WumbleMainScene();
    return engine::finishCreate(scene, scene->init());
}

// The flag goes down first, so that icon and head changes still waiting in the scheduler find the
// scene gone. The scene owns both listeners and their callbacks hold a raw this, so they must not
// outlive it. Without NFC support the first delete gets a null pointer, which does nothing.
WumbleMainScene::~WumbleMainScene() {
    *m_alive = false;
    delete m_nfcDeviceListener;
    delete m_blueDeviceListener;
}

bool WumbleMainScene::init() {
    if (!BaseScene::init()) {
        return false;
    }
    // Read before addHead, which takes the head picture and the name from it.
    m_userInfo = DataTableUser::instance()->getActivation();
    // The head button is made from a frame of Main, so the frames have to be in the cache before
    // addHead runs.
    TexturePacker::Main::addSpriteFramesToCache();
    TexturePacker::Dialog::addSpriteFramesToCache();
    // The common lock of the head, reader, group and NFC buttons: their handlers do nothing while
    // it is false. Opening the personal centre clears it, closing the dialog sets it again.
    m_enabled = true;

    addBackground();
    addHead();
    addBlueIcon();
    addGroupButtons();
    // Without NFC support neither the icon nor its listener is made.
    if (whetherSupportNFC()) {
        addNfcIcon();
    }
    BlueDeviceListener::listen();
    ScanFlow::registerScanListeners();
    // registered after the process-wide listener, which has stored the state by now
    m_blueDeviceListener =
        new BlueDeviceListener([this](bool) { refreshBlueIcon(); }, nullptr, nullptr);
    // Added after the buttons, so that the dialog is drawn above them.
    addPersonalCenter();
    return true;
}

void WumbleMainScene::addBackground() {
    auto* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    auto* background = TexturePacker::WumbleMain::createWumble_home_bjSprite();
    if (background == nullptr) {
        return;
    }
    background->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
    const engine::Size size = background->getContentSize();
    // Width and height are scaled separately, so the picture fills the visible area and may be
    // distorted: 1920 x 1080 on 960 x 640 gives 0.5 and about 0.59.
    if (size.width > 0 && size.height > 0) {
        background->setScale(visible.width / size.width, visible.height / size.height);
    }
    addChild(background, 0);
}

void WumbleMainScene::addHead() {
    auto* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const float a = artScale();

    m_headButton = frameButton(TexturePacker::Main::mainUserHeadBackground);
    if (m_headButton == nullptr) {
        return;
    }
    // Half sizes in the button's own, unscaled units. They are kept in fields because
    // showHeadPicture needs them again when a new picture arrives.
    m_headHalfWidth = m_headButton->getContentSize().width * 0.5f;
    m_headHalfHeight = m_headButton->getContentSize().height * 0.5f;
    m_headButton->setScale(a);
    m_headButton->setPosition(origin.x + m_headHalfWidth * a + 15,
                              origin.y + visible.height - m_headHalfHeight * a - 10);
    touchAnswer(
        m_headButton,
        [this](engine::Ref*) {
            if (!m_enabled || m_personalCenter == nullptr) {
                return;  // without a dialog the buttons must not stay locked
            }
            m_enabled = false;
            m_personalCenter->show();
        },
        a * 1.1f, a);
    addChild(m_headButton);

    const DataFileInfo head = DataTableFile::instance()->find(m_userInfo.headImg);
    if (!head.fileId.empty() && !head.fileName.empty()) {
        m_headSprite = engine::Sprite::create(head.fileName);
    }
    // Also reached when the recorded file exists but cannot be shown as a sprite, so the default
    // head covers both cases.
    if (m_headSprite == nullptr) {
        m_headSprite = engine::Sprite::create(kDefaultHead);
    }
    if (m_headSprite != nullptr) {
        // The picture is the button's child, so its position and scale are in the button's
        // unscaled units; the button's own scale then applies to both.
        m_headSprite->setPosition(m_headHalfWidth, m_headHalfHeight);
        const float height = m_headSprite->getContentSize().height;
        if (height > 0) {
            // Makes the picture 93 percent as high as the button: with a half height of 50 and a
            // picture 200 high the scale is 46.5 / 100 = 0.465, which gives a height of 93.
            m_headSprite->setScale(m_headHalfHeight * 0.93f / (height / 2));
        }
        drawAsUserHead(m_headSprite);
        m_headButton->addChild(m_headSprite);
    }

    m_nameLabel = engine::Label::createWithTTF(m_userInfo.userName, kFont, 16, engine::Size(),
                                               engine::TextHAlignment::LEFT);
    if (m_nameLabel != nullptr) {
        // Anchored at its left middle, so the name starts 5 to the right of the head whatever its
        // length.
        m_nameLabel->setAnchorPoint(engine::Vec2(0, 0.5f));
        m_nameLabel->setPosition(m_headButton->getPositionX() + m_headHalfWidth * a + 5,
                                 m_headButton->getPositionY());
        addChild(m_nameLabel);
    }

    if (auto* logo = TexturePacker::WumbleMain::createWumble_home_pic_logoSprite()) {
        logo->setScale(a);
        logo->setPosition(origin.x + visible.width / 2,
                          origin.y + visible.height - logo->getContentSize().height * a / 2 - 15);
        addChild(logo);
    }
}

void WumbleMainScene::addBlueIcon() {
    auto* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const float a = artScale();
    // Just the normal picture is set, so refreshBlueIcon has a single picture to swap when the
    // state changes.
    m_blueButton = engine::Button::create(
        ScanFlow::readerConnected() ? kBlueConnectedFrame : kBlueDisconnectedFrame, "", "",
        engine::TextureResType::PLIST);
    if (m_blueButton == nullptr) {
        return;
    }
    const engine::Size size = m_blueButton->getContentSize();
    m_blueButton->setScale(a);
    m_blueButton->setPosition(origin.x + visible.width - size.width * a / 2 - 15,
                              origin.y + visible.height - size.height * a / 2 - 15);
    touchAnswer(
        m_blueButton,
        [this](engine::Ref*) {
            if (!m_enabled) {
                return;
            }
            engine::logf(engine::LogPriority::Error, "main", "----------> %s \n",
                         ScanFlow::readerConnected() ? "connected" : "not connected");
            // The state is read at the tap, not when the icon was made. Disconnecting does not
            // touch the icon here; it changes when the listener set up in init() reports.
            if (ScanFlow::readerConnected()) {
                BlueDeviceListener::deconnect();
            } else {
                engine::Director::getInstance()->replaceScene(WumbleBlueScene::create());
            }
        },
        a * 1.2f, a);
    addChild(m_blueButton);
}

// Takes the state from ScanFlow instead of the callback's argument, which is why the listener has
// to be registered after the process-wide one.
void WumbleMainScene::refreshBlueIcon() {
    if (m_blueButton != nullptr) {
        m_blueButton->loadTextureNormal(ScanFlow::readerConnected() ? kBlueConnectedFrame
                                                                    : kBlueDisconnectedFrame);
    }
}

void WumbleMainScene::addGroupButtons() {
    auto* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();

    auto* product = TexturePacker::WumbleMain::createWumble_home_pic_productSprite();
    if (product == nullptr) {
        return;
    }
    const float productHeight = product->getContentSize().height;
    // Scales the product picture to 45 percent of the visible height: for 640 and a picture 576
    // high, 144 / 288 = 0.5 and a height of 288. The group buttons take the same factor, so they
    // keep their proportion to it.
    const float s = productHeight > 0 ? (visible.height / 2 * 0.45f) / (productHeight / 2) : 1;
    product->setScale(s);
    product->setPosition(origin.x + visible.width / 2, origin.y + productHeight * s / 2);
    addChild(product);

    for (int i = 0; i < kGroupButtonCount; ++i) {
        engine::Button* button = frameButton(*kGroupFrames[i]);
        // Null buttons are stored as well, so that groupButton can use the tag as the index.
        m_groupButtons.push_back(button);
        if (button == nullptr) {
            continue;
        }
        button->setScale(s);
        // Six equal slots share the middle 80 percent of the width: for 960 a slot is 128 wide and
        // the centres run from 160 to 800. The 6 has to follow kGroupButtonCount if that changes.
        // Vertically, a button stands with its lower edge on the middle of the screen.
        button->setPosition(
            0.1f * visible.width + (static_cast<float>(i) + 0.5f) * (0.8f * visible.width / 6),
            origin.y + visible.height / 2 + button->getContentSize().height * s / 2);
        button->setTag(i);
        touchAnswer(
            button,
            [this](engine::Ref* sender) {
                if (!m_enabled) {
                    return;
                }
                const auto& groups = DataCardBatchInfo::s_batchIdList;
                const int tag = static_cast<engine::Button*>(sender)->getTag();
                // The tag indexes a list kept elsewhere, so its length is checked before use.
                if (tag < 0 || static_cast<size_t>(tag) >= groups.size()) {
                    return;
                }
                // A group opened from the home starts at the top. This has to happen before the
                // new scene enters the stage, when its grid reads the value.
                WumbleCardListScrollView::s_percentVertical = 0;
                engine::Director::getInstance()->replaceScene(
                    WumbleCardListScene::createScene(groups[static_cast<size_t>(tag)]));
            },
            s * 1.2f, s);
        addChild(button);
    }
}

// Null for a tag out of range and for a button whose picture could not be made.
engine::Button* WumbleMainScene::groupButton(int tag) const {
    if (tag < 0 || static_cast<size_t>(tag) >= m_groupButtons.size()) {
        return nullptr;
    }
    return m_groupButtons[static_cast<size_t>(tag)];
}

void WumbleMainScene::addNfcIcon() {
    auto* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const float a = artScale();
    // Shows the state at this moment; later changes arrive through the listener below.
    m_nfcButton = engine::Button::create(whetherOpenNFC() ? kNfcOnFrame : kNfcOffFrame, "", "",
                                         engine::TextureResType::PLIST);
    if (m_nfcButton != nullptr) {
        const engine::Size size = m_nfcButton->getContentSize();
        m_nfcButton->setScale(a);
        m_nfcButton->setPosition(origin.x + visible.width - size.width * a / 2 - 45,
                                 origin.y + visible.height - size.height * a / 2 - 15);
        touchAnswer(
            m_nfcButton,
            [this](engine::Ref*) {
                // The state is asked for again at the tap. While NFC is on, a tap does nothing.
                if (m_enabled && !whetherOpenNFC()) {
                    openNFC();
                }
            },
            a * 1.2f, a);
        addChild(m_nfcButton);
    }
    // reported on a host thread; the icon changes on the main thread, if the scene is still there
    m_nfcDeviceListener = new NFCDeviceListener(
        [this, alive = m_alive](bool on) {
            engine::Director::getInstance()->getScheduler()->performFunctionInMainThread(
                [this, alive, on] {
                    // The flag must be tested first, since reading m_nfcButton already goes
                    // through the scene. Both this test and the change run on the main thread.
                    if (*alive && m_nfcButton != nullptr) {
                        m_nfcButton->loadTextureNormal(on ? kNfcOnFrame : kNfcOffFrame);
                    }
                });
        },
        nullptr);
}

void WumbleMainScene::addPersonalCenter() {
    m_personalCenter = PersonalCenter::create();
    if (m_personalCenter == nullptr) {
        return;  // no dialog installed: the head button opens nothing
    }
    auto* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    m_personalCenter->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
    // The raw this is held by a dialog that is the scene's own child. The callback is what unlocks
    // the buttons after the head button has locked them.
    m_personalCenter->setCloseCallBack([this] { onPersonalCenterClosed(); });
    addChild(m_personalCenter);
}

// The active user is read from the database again, as it may have changed while the dialog was
// open. The name is updated here; the head picture is left as it is and changes through
// refreshSource.
void WumbleMainScene::onPersonalCenterClosed() {
    m_enabled = true;
    const DataUserInfo user = DataTableUser::instance()->getActivation();
    if (m_nameLabel != nullptr) {
        m_nameLabel->setTTFFont(kFont, 16);
        m_nameLabel->setString(user.userName);
    }
    updateUserInfo();
}

// Refreshes the stored copy alone and changes nothing on the screen.
void WumbleMainScene::updateUserInfo() {
    m_userInfo = DataTableUser::instance()->getActivation();
}

void WumbleMainScene::refreshSource(const DataFileInfo& file) {
    const DataUserInfo user = DataTableUser::instance()->getActivation();
    // Compares with the user read just now from the table, not with m_userInfo, which belongs to
    // the main thread. Files other than the current head picture are ignored.
    if (file.fileId != user.headImg) {
        return;
    }
    // The name is taken from the file table, not from the argument. It may be empty, in which case
    // onHeadDownloaded updates the user and leaves the pictures alone.
    const DataFileInfo head = DataTableFile::instance()->find(user.headImg);
    // the scene's fields belong to the main thread: the user is copied there too
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [this, alive = m_alive, user, fileName = head.fileName] {
            // The shared flag is captured by value, so it can still be read when the scene is
            // gone; the scene itself is touched after the test.
            if (*alive) {
                onHeadDownloaded(user, fileName);
            }
        });
}

void WumbleMainScene::onHeadDownloaded(const DataUserInfo& user, const std::string& fileName) {
    m_userInfo = user;
    if (fileName.empty()) {
        return;
    }
    showHeadPicture(fileName);
    // The dialog shows the head picture too, so it gets the new file along with the home's own
    // sprite.
    if (m_personalCenter != nullptr) {
        m_personalCenter->refreshPersonalHead(fileName);
    }
}

void WumbleMainScene::showHeadPicture(const std::string& fileName) {
    if (m_headSprite == nullptr) {
        return;
    }
    engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(fileName);
    // When the file cannot be loaded, the picture shown so far stays.
    if (texture == nullptr) {
        return;
    }
    m_headSprite->setTexture(texture);
    // The new picture may have another size, so the scale is worked out again as in addHead: for a
    // half height of 50, a picture 400 high instead of 200 takes 0.2325 instead of 0.465 and looks
    // equally large.
    const float height = m_headSprite->getContentSize().height;
    if (height > 0) {
        m_headSprite->setScale(m_headHalfHeight * 0.93f / (height / 2));
    }
}
