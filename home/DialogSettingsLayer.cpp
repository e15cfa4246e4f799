/*
 * Builds the settings panel and slides it in and out. init hands the panel and the confirm button
 * to the base class's frame, then hangs a box with three rows on the panel; only the sound row has
 * an action, which flips a flag and swaps the switch picture. show and hide start the slides, and
 * hide, which the confirm button calls, also tells the owner through the close callback. A missing
 * box, row or switch picture makes init fail, while a missing label or line is just left out.
 */
#include "home/DialogSettingsLayer.h"

#include "app/AppFont.h"
#include "app/Helpers.h"
#include "app/TexturePackerDialog.h"
#include "app/TouchAnswer.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Button.h"

namespace {

const engine::Color4B kTextColour(198, 114, 12, 255);
constexpr float kRowInset = 0.06f;

}  // namespace

DialogSettingsLayer* DialogSettingsLayer::create() {
    auto* layer = new DialogSettingsLayer();
    return engine::finishCreate(layer, layer->init());
}

DialogSettingsLayer::~DialogSettingsLayer() = default;

bool DialogSettingsLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    m_soundSwitchState = false;
    m_closeCallBack = nullptr;

    m_scale = adaptation(engine::Vec2(1920, 1080));
    const float a = m_scale;
    engine::Sprite* panel = TexturePacker::Dialog::createSettingBackgroundSprite();
    engine::Button* confirm = engine::Button::create(TexturePacker::Dialog::confirmButton,
                                                     TexturePacker::Dialog::confirmButton, "",
                                                     engine::TextureResType::PLIST);
    if (!initFrame(panel, confirm, 1.1f, [this] { hide(); })) {
        return false;
    }
    engine::Sprite* box = TexturePacker::Dialog::createSettingsContentBackgroundSprite();
    if (box == nullptr) {
        return false;
    }
    const float PW = panel->getContentSize().width;
    const float PH = panel->getContentSize().height;

    // Stays 0 without a title, which centres the box a little higher. With a panel 500 high and t
    // at 40, the title is centred at 420 + 20 = 440 and the box at (460 - 20) / 2 = 220.
    float t = 0;
    if (engine::Label* title = engine::Label::createWithTTF("设置", kFont, 16)) {
        title->setScale(0.8f / a);
        title->setTextColor(engine::Color4B(255, 255, 255, 255));
        title->enableOutline(kTextColour, 2);
        t = title->getContentSize().height / a;
        title->setPosition(PW / 2, PH - 0.16f * PH + t / 2);
        panel->addChild(title);
    }

    const engine::Size boxSize = box->getContentSize();
    box->setPosition(PW / 2, (PH - 0.08f * PH - t / 2) / 2);
    panel->addChild(box);
    // In a box 300 high the lines lie at 100 and 200, and the rows below are centred at 250, 150
    // and 50, each 100 high, so they meet at the lines.
    for (float third : {1.0f, 2.0f}) {
        if (engine::Sprite* line = TexturePacker::Dialog::createListSpaceLineSprite()) {
            line->setPosition(boxSize.width / 2, third * boxSize.height / 3);
            box->addChild(line);
        }
    }

    m_wifiRow = addRow(box, "Wifi连接", 2.5f * boxSize.height / 3);
    m_soundRow = addRow(box, "游戏音效", boxSize.height / 2);
    m_termsRow = addRow(box, "用户协议及服务条款", boxSize.height / 6);
    if (m_wifiRow == nullptr || m_soundRow == nullptr || m_termsRow == nullptr) {
        return false;
    }
    addArrow(m_wifiRow);
    addArrow(m_termsRow);
    touchAnswer(m_wifiRow, nullptr, 1.1f, 1);
    touchAnswer(m_termsRow, nullptr, 1.1f, 1);

    m_soundSwitch = TexturePacker::Dialog::createSwichNormalSprite();
    if (m_soundSwitch == nullptr) {
        return false;
    }
    const engine::Size rowSize = m_soundRow->getContentSize();
    // Anchored by its right edge, so the inset holds whatever the picture's width: in a row 400
    // wide the edge is at 376.
    m_soundSwitch->setAnchorPoint(engine::Vec2(1, 0.5f));
    m_soundSwitch->setPosition(rowSize.width - kRowInset * rowSize.width, rowSize.height / 2);
    m_soundRow->addChild(m_soundSwitch);
    touchAnswer(
        m_soundRow, nullptr, nullptr, [this](engine::Ref*) { toggleSoundSwitch(); }, nullptr);
    return true;
}

engine::Button* DialogSettingsLayer::addRow(engine::Sprite* box, const char* text, float centreY) {
    const engine::Size boxSize = box->getContentSize();
    engine::Button* row = engine::Button::create("Empty.png");
    if (row == nullptr) {
        return nullptr;
    }
    row->setScale9Enabled(true);
    row->setContentSize(engine::Size(boxSize.width, boxSize.height / 3));
    row->setPosition(boxSize.width / 2, centreY);
    box->addChild(row);
    // The label is placed in the row's own coordinates, so a sixth of the box's height is the
    // middle of a row a third as high. Without a label the row is still returned.
    if (engine::Label* label = engine::Label::createWithTTF(text, kFont, 12)) {
        label->setScale(1 / m_scale);
        label->setTextColor(kTextColour);
        label->setAnchorPoint(engine::Vec2(0, 0.5f));
        label->setPosition(kRowInset * boxSize.width, boxSize.height / 6);
        row->addChild(label);
    }
    return row;
}

void DialogSettingsLayer::addArrow(engine::Button* row) {
    if (engine::Label* arrow = engine::Label::createWithTTF(">", kFont, 12)) {
        const engine::Size rowSize = row->getContentSize();
        arrow->setScale(1 / m_scale);
        arrow->setTextColor(kTextColour);
        arrow->setAnchorPoint(engine::Vec2(1, 0.5f));
        arrow->setPosition(rowSize.width - kRowInset * rowSize.width, rowSize.height / 2);
        row->addChild(arrow);
    }
}

// m_soundSwitch needs no null test, as init fails without it.
void DialogSettingsLayer::toggleSoundSwitch() {
    m_soundSwitchState = !m_soundSwitchState;
    m_soundSwitch->setSpriteFrame(m_soundSwitchState ? TexturePacker::Dialog::swichEnabled
                                                     : TexturePacker::Dialog::swichNormal);
}

void DialogSettingsLayer::show() {
    clearAllActions();
    slideIn();
}

void DialogSettingsLayer::hide() {
    clearAllActions();
    slideOut();
    // MainScene uses this to turn its buttons back on; with no callback set the dialog just slides
    // away.
    if (m_closeCallBack) {
        m_closeCallBack();
    }
}

void DialogSettingsLayer::wifiConnect(engine::Ref* /*sender*/) {}
