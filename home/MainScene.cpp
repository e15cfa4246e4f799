/*
 * Builds the home menu and opens what its buttons lead to. init reads the active user and loads
 * the sprite sheets, then adds background, top bar, icons and dialogs; m_buttons collects the
 * buttons in that order, and addIcons relies on it. Opening a dialog turns those buttons off and
 * its close callback turns them on again. An icon's tag is its index in the table, which decides
 * the scene that replaces this one. News of a stored file enters through refreshSource, which
 * passes a new head picture to the main thread.
 */
#include "home/MainScene.h"

#include "app/AppFont.h"
#include "app/Helpers.h"
#include "app/PersonalCenter.h"
#include "app/TexturePackerDialog.h"
#include "app/TexturePackerMain.h"
#include "app/TouchAnswer.h"
#include "app/UserHead.h"
#include "cardgame/WumbleUpdateScene.h"
#include "engine/core/Director.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/shaders/ProgramState.h"
#include "engine/shaders/ShaderProgram.h"
#include "engine/shaders/ShaderProgramCache.h"
#include "engine/ui/Button.h"
#include "home/DialogSettingsLayer.h"
#include "net/Http.h"
#include "store/DataFileInfo.h"
#include "store/DataTableFile.h"
#include "store/DataTableUser.h"
#include "webmodule/WebViewScene.h"

namespace {

struct Icon {
    const std::string& frame;
    const char* directory;  // "" when the icon opens no module
};

// index must lie in 0 to kIconCount - 1, as nothing is tested here; addIcons loops within that
// range and moduleDirectory tests first. The table's order is also the order on screen, four to a
// row, so index 4, Web_Earth, starts the second row.
const Icon& iconAt(int index) {
    using TexturePacker::Main;
    static const Icon icons[MainScene::kIconCount] = {
        {Main::mainIcoAnimalEncyclopedia, "Web_Animal"},
        {Main::mainIcoRhythmGame, ""},
        {Main::mainIcoZorple, "Web_Api"},
        {Main::mainIcoPiano, ""},
        {Main::mainIcoEarth, "Web_Earth"},
        {Main::mainIcoAstronomy, "Web_Astronomy"},
        {Main::mainIcoChineseHistory, "Web_HistoryChronology"},
        {Main::mainIcoHistoryOfTheWorld, "Web_WorldHistory"},
        {Main::mainIcoFamousPainting, "Web_Paintings"},
        {Main::mainIcoMonth, "Web_Calendar"},
        {Main::mainIcoABC, "Web_ABC"},
        {Main::mainIcoWumble, ""},
    };
    return icons[index];
}

// the one module that turns the screen to portrait
constexpr const char* kPortraitModule = "Web_Animal";

engine::Button* frameButton(const std::string& frame) {
    return engine::Button::create(frame, frame, "", engine::TextureResType::PLIST);
}

}  // namespace

MainScene* MainScene::create() {
    auto* scene = new MainScene();
    return engine::finishCreate(scene, scene->init());
}

MainScene* MainScene::CreateScene() {
    return create();
}

MainScene::~MainScene() {
    // a menu that replaces this one was built before this one goes, and draws its buttons
    // from the same sheets
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    // The sheets stay only when another menu is already running. They go when this menu is itself
    // the running scene, or when the cast gives null because another kind of scene, or none, is
    // running.
    if (running != this && dynamic_cast<MainScene*>(running) != nullptr) {
        return;
    }
    TexturePacker::Main::removeSpriteFramesFromCache();
    TexturePacker::Dialog::removeSpriteFramesFromCache();
}

bool MainScene::init() {
    // before BaseScene::init makes this the activity scene: from then on a download worker
    // may read it
    m_self = engine::WeakPtr<MainScene>(this);
    if (!BaseScene::init()) {
        return false;
    }
    // Read before anything is built, because addTopBar takes the name and head picture from this
    // copy. The sheets follow before the buttons, which are made from frame names in them.
    m_userInfo = DataTableUser::instance()->getActivation();
    Http::token.set(m_userInfo.token);
    TexturePacker::Main::addSpriteFramesToCache();
    TexturePacker::Dialog::addSpriteFramesToCache();

    addBackground();
    // addIcons measures the last button of the top bar, so it runs only when the whole bar was
    // made. Otherwise the menu still opens, without icons.
    if (addTopBar()) {
        addIcons();
    }
    m_enableButtons = [this] {
        for (engine::Button* button : m_buttons) {
            button->setTouchEnabled(true);
        }
    };
    m_disableButtons = [this] {
        for (engine::Button* button : m_buttons) {
            button->setTouchEnabled(false);
        }
    };
    addDialogs();
    return true;
}

void MainScene::addBackground() {
    engine::Director* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const float s = adaptation(engine::Vec2(1920, 1080));
    const float T = 0.15f * (visible.height - origin.y);

    if (engine::Sprite* background = engine::Sprite::create("BackgroundImage.png")) {
        const engine::Size size = background->getContentSize();
        background->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
        if (size.width > 0 && size.height > 0) {
            background->setScale(visible.width / size.width, visible.height / size.height);
        }
        addChild(background, 0);
    }
    const float cloudX[] = {0.25f, 0.75f};
    const float cloudDrop[] = {5, 15};
    for (int i = 0; i < 2; ++i) {
        if (engine::Sprite* cloud = engine::Sprite::create("Cloud.png")) {
            const float h = cloud->getContentSize().height;
            cloud->setScale(s);
            // h is the unscaled height. With a visible height of 320 and the origin at 0, T is 48,
            // so a cloud picture 40 high is centred at 320 - 48 - 5 - 20 = 247, and the second one
            // at 237.
            cloud->setPosition(origin.x + cloudX[i] * visible.width,
                               origin.y + visible.height - T - cloudDrop[i] - h / 2);
            addChild(cloud, 0);
        }
    }
}

// False as soon as a button can't be made; those made before it stay in the scene and in
// m_buttons. A missing head picture, name or badge is no failure.
bool MainScene::addTopBar() {
    engine::Director* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const float W = visible.width;
    const float H = visible.height;
    const float s = adaptation(engine::Vec2(1920, 1080));

    m_headButton = frameButton(TexturePacker::Main::mainUserHeadBackground);
    if (m_headButton == nullptr) {
        return false;
    }
    const engine::Size head = m_headButton->getContentSize();
    m_headButton->setScale(s);
    m_headButton->setPosition(origin.x + s * head.width / 2 + 15,
                              origin.y + H - s * head.height / 2 - 10);
    addChild(m_headButton);
    m_buttons.push_back(m_headButton);
    touchAnswer(
        m_headButton,
        [this](engine::Ref*) {
            // The dialogs are made after the bar, so the pointer is read at the press; null means
            // the dialog could not be created. The close callback set in addDialogs turns the
            // buttons on again.
            if (m_personalCenter != nullptr) {
                m_disableButtons();
                m_personalCenter->show();
            }
        },
        1.1f * s, s);

    const DataFileInfo headFile = DataTableFile::instance()->find(m_userInfo.headImg);
    if (!m_userInfo.headImg.empty() && !headFile.fileName.empty()) {
        m_headSprite = engine::Sprite::create(fullFilePath(headFile.fileName));
    }
    if (m_headSprite == nullptr) {
        m_headSprite = engine::Sprite::create("DefaultHead.png");
    }
    if (m_headSprite != nullptr) {
        m_headSprite->setPosition(head.width / 2, head.height / 2);
        const float pictureHeight = m_headSprite->getContentSize().height;
        if (pictureHeight > 0) {
            // The picture is a child of the button, so both heights are unscaled: for a button 100
            // high and a picture 200 high the scale is 93 / 200 = 0.465.
            m_headSprite->setScale(0.93f * head.height / pictureHeight);
        }
        drawAsUserHead(m_headSprite);
        m_headButton->addChild(m_headSprite);
    }

    m_nameLabel = engine::Label::createWithTTF(m_userInfo.userName, kFont, 16);
    if (m_nameLabel != nullptr) {
        m_nameLabel->setAlignment(engine::TextHAlignment::LEFT);
        m_nameLabel->setAnchorPoint(engine::Vec2(0, 0.5f));
        m_nameLabel->setPosition(m_headButton->getPositionX() + s * head.width / 2 + 5,
                                 m_headButton->getPositionY());
        addChild(m_nameLabel);
    }

    // right-aligned to the visible area's right edge, wherever the area begins
    const std::string* frames[] = {&TexturePacker::Main::mainSetting,
                                   &TexturePacker::Main::mainMessage,
                                   &TexturePacker::Main::mainNotice};
    // Centres counted in button widths from the right edge, plus gaps. For scaled widths of 40 in
    // an area 480 wide from 0 they are 335, 390 and 445, leaving 15 between neighbours and 15 at
    // the edge. The even spacing needs frames of equal width.
    const float widths[] = {2.5f, 1.5f, 0.5f};
    const float gaps[] = {45, 30, 15};
    for (int i = 0; i < 3; ++i) {
        engine::Button* button = frameButton(*frames[i]);
        if (button == nullptr) {
            return false;
        }
        const engine::Size size = button->getContentSize();
        button->setScale(s);
        button->setPosition(origin.x + W - widths[i] * s * size.width - gaps[i],
                            origin.y + H - s * size.height / 2 - 20);
        addChild(button);
        m_buttons.push_back(button);
        TouchAnswerCallback action;
        if (i == 0) {
            action = [this](engine::Ref*) {
                if (m_settingsDialog != nullptr) {
                    m_disableButtons();
                    m_settingsDialog->show();
                }
            };
        }
        touchAnswer(button, action, 1.1f * s, s);
        if (i == 1) {
            if (engine::Sprite* badge = TexturePacker::Main::createMainNewMessageSprite()) {
                const engine::Size mark = badge->getContentSize();
                badge->setPosition(size.width - 0.8f * mark.width,
                                   size.height - 0.6f * mark.height);
                button->addChild(badge);
            }
        }
    }
    return true;
}

void MainScene::addIcons() {
    engine::Director* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const float W = visible.width;
    const float H = visible.height;
    const float s = adaptation(engine::Vec2(1920, 1080));

    // The top bar's last button; once an icon has been pushed, back() would give that icon
    // instead.
    engine::Button* notices = m_buttons.back();
    const float G = 20 + s * notices->getContentSize().height;
    // With W 480, H 320 and G 60 a cell is 105 by 80: the first column is centred at 82.5 and the
    // last at 397.5, the top row at 220 and the bottom row at 60, which leaves 30 at the sides and
    // 20 below.
    const float cw = (W - 60) / 4;
    const float ch = (H - G - 20) / 3;
    for (int i = 0; i < kIconCount; ++i) {
        engine::Button* button = frameButton(iconAt(i).frame);
        if (button == nullptr) {
            // The place comes from i and not from a count of icons made, so a missing one leaves
            // its cell empty and moves no other.
            continue;
        }
        const int c = i % 4;
        const int r = i / 4;
        button->setScale(0.7f * s);
        button->setTag(i);
        button->setPosition(origin.x + 30 + (2 * c + 1) * cw / 2,
                            origin.y + H - G - (2 * r + 1) * ch / 2);
        addChild(button);
        m_buttons.push_back(button);
        touchAnswer(
            button,
            [this](engine::Ref* sender) {
                icoTouchCallBack(static_cast<engine::Button*>(sender)->getTag());
            },
            s, 0.7f * s);
    }
}

void MainScene::addDialogs() {
    engine::Director* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const engine::Vec2 centre(origin.x + visible.width / 2, origin.y + visible.height / 2);

    m_settingsDialog = DialogSettingsLayer::create();
    if (m_settingsDialog != nullptr) {
        m_settingsDialog->setPosition(centre);
        addChild(m_settingsDialog, 2);
        m_settingsDialog->setCloseCallBack([this] { m_enableButtons(); });
    }

    m_personalCenter = PersonalCenter::create();
    if (m_personalCenter != nullptr) {
        m_personalCenter->setPosition(centre);
        addChild(m_personalCenter);
        m_personalCenter->setCloseCallBack([this] {
            m_enableButtons();
            // The name may have changed while the personal centre was open, so it is read again
            // from the user table. The head picture is not redrawn here; that happens through
            // refreshSource.
            if (m_nameLabel != nullptr) {
                m_nameLabel->setTTFFont(kFont, 16);
                m_nameLabel->setString(DataTableUser::instance()->getActivation().userName);
            }
            updateUserInfo();
        });
    }
}

// Searches by tag because positions in m_buttons shift when an icon could not be made.
engine::Button* MainScene::icon(int index) const {
    for (engine::Button* button : m_buttons) {
        if (button->getTag() == index && button != m_headButton) {
            return button;
        }
    }
    return nullptr;
}

std::string MainScene::moduleDirectory(int index) {
    // Keeps iconAt within its table for an index such as -1 or 12. The empty string also stands
    // for an icon with no module.
    if (index < 0 || index >= kIconCount) {
        return "";
    }
    return iconAt(index).directory;
}

void MainScene::icoTouchCallBack(int index) {
    engine::Director* director = engine::Director::getInstance();
    // Tested before the table lookup because the card game is no web module. If its scene can't be
    // created, the menu stays.
    if (index == kCardGameIcon) {
        if (WumbleUpdateScene* update = WumbleUpdateScene::create()) {
            director->replaceScene(update);
        }
        return;
    }
    const std::string dir = moduleDirectory(index);
    if (dir.empty()) {
        return;
    }
    if (WebViewScene* module = WebViewScene::createWithDir(dir, dir == kPortraitModule, "")) {
        // Captures nothing: the module replaces this menu, so going back builds a new one.
        module->setBackScene([] { return MainScene::create(); });
        director->replaceScene(module);
    }
}

void MainScene::updateUserInfo() {
    m_userInfo = DataTableUser::instance()->getActivation();
}

void MainScene::refreshSource(const DataFileInfo& file) {
    const DataUserInfo user = DataTableUser::instance()->getActivation();
    if (user.headImg.empty() || user.headImg != file.fileId) {
        return;
    }
    const DataFileInfo record = DataTableFile::instance()->find(user.headImg);
    // A download worker may be the caller, so the scene's members and sprites are left to the main
    // thread. The posted function holds copies and a weak pointer, since the menu may be gone
    // before it runs.
    engine::WeakPtr<MainScene> self = m_self;
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [self, user, record] {
            MainScene* scene = self.get();
            if (scene == nullptr) {
                return;
            }
            scene->m_userInfo = user;
            if (record.fileName.empty()) {
                return;
            }
            scene->showHeadPicture(fullFilePath(record.fileName));
            // the personal centre shows the same picture, and hears of it only from here
            if (scene->m_personalCenter != nullptr) {
                scene->m_personalCenter->refreshPersonalHead(record.fileName);
            }
        });
}

void MainScene::showHeadPicture(const std::string& path) {
    // When setTexture fails the old scale is kept. Otherwise it is worked out again, as the new
    // picture may differ in height: 50 high in a button 100 high gives 1.86.
    if (m_headSprite == nullptr || m_headButton == nullptr || !m_headSprite->setTexture(path)) {
        return;
    }
    const float pictureHeight = m_headSprite->getContentSize().height;
    if (pictureHeight > 0) {
        m_headSprite->setScale(0.93f * m_headButton->getContentSize().height / pictureHeight);
    }
}
