#include "home/DialogSettingsLayer.h"

#include "app/Helpers.h"
#include "app/TexturePackerDialog.h"
#include "app/TouchAnswer.h"
#include "engine/actions/ActionFloat.h"
#include "engine/actions/MoveTo.h"
#include "engine/core/Director.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Button.h"

namespace {

const engine::Color4B kTextColour(198, 114, 12, 255);
constexpr float kRowInset = 0.06f;
constexpr float kShowSeconds = 0.2f;
constexpr float kFadeOutSeconds = 0.1f;
constexpr float kSlide = 50;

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

    engine::Director* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const float W = visible.width;
    const float H = visible.height;
    m_scale = adaptation(engine::Vec2(1920, 1080));
    const float a = m_scale;

    m_backdrop = engine::DrawNode::create();
    m_backdrop->setPosition(-(origin.x + W / 2), -(origin.y + H / 2));
    m_backdrop->drawSolidRect(origin, engine::Vec2(origin.x + W, origin.y + H),
                              createColor4FWithStr("#000000", 0.6f));
    m_backdrop->setVisible(false);
    addChild(m_backdrop);

    m_panel = TexturePacker::Dialog::createSettingBackgroundSprite();
    m_confirmButton = engine::Button::create(TexturePacker::Dialog::confirmButton,
                                             TexturePacker::Dialog::confirmButton, "",
                                             engine::TextureResType::PLIST);
    engine::Sprite* box = TexturePacker::Dialog::createSettingsContentBackgroundSprite();
    if (m_panel == nullptr || m_confirmButton == nullptr || box == nullptr) {
        return false;
    }
    const float e = m_confirmButton->getContentSize().height * a;

    const engine::Size panelSize = m_panel->getContentSize();
    const float PW = panelSize.width;
    const float PH = panelSize.height;
    if (PH > 0) {
        m_panel->setScale((H - 3.2f * e) / PH);
    }
    m_panelShown = engine::Vec2(0, e / 2);
    m_panelHidden = engine::Vec2(0, H - 1.6f * e);
    m_panel->setPosition(m_panelHidden);
    m_panel->setVisible(false);
    addChild(m_panel);

    m_confirmButton->setScale(a);
    m_confirmShown = engine::Vec2(0, 1.3f * e - H / 2);
    m_confirmHidden = engine::Vec2(0, -(e / 2 + H / 2));
    m_confirmButton->setPosition(m_confirmHidden);
    m_confirmButton->setVisible(false);
    touchAnswer(
        m_confirmButton, [this](engine::Ref*) { hide(); }, a * 1.1f, a);
    addChild(m_confirmButton);

    setPosition(origin.x + W / 2, origin.y + H / 2 + e / 2);

    float t = 0;
    if (engine::Label* title = engine::Label::createWithTTF("设置", kFont, 16)) {
        title->setScale(0.8f / a);
        title->setTextColor(engine::Color4B(255, 255, 255, 255));
        title->enableOutline(kTextColour, 2);
        t = title->getContentSize().height / a;
        title->setPosition(PW / 2, PH - 0.16f * PH + t / 2);
        m_panel->addChild(title);
    }

    const engine::Size boxSize = box->getContentSize();
    box->setPosition(PW / 2, (PH - 0.08f * PH - t / 2) / 2);
    m_panel->addChild(box);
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

void DialogSettingsLayer::toggleSoundSwitch() {
    m_soundSwitchState = !m_soundSwitchState;
    m_soundSwitch->setSpriteFrame(m_soundSwitchState ? TexturePacker::Dialog::swichEnabled
                                                     : TexturePacker::Dialog::swichNormal);
}

void DialogSettingsLayer::show() {
    clearAllActions();
    m_backdrop->setOpacity(0);
    m_backdrop->setVisible(true);
    engine::DrawNode* backdrop = m_backdrop;
    m_backdrop->runAction(engine::ActionFloat::create(kShowSeconds, 0, 1, [backdrop](float value) {
        backdrop->setOpacity(static_cast<uint8_t>(value * 255));
    }));

    m_panel->setVisible(true);
    m_panel->setPosition(m_panelShown + engine::Vec2(0, kSlide));
    m_panel->runAction(engine::MoveTo::create(kShowSeconds, m_panelShown));

    m_confirmButton->setVisible(true);
    m_confirmButton->setPosition(m_confirmShown - engine::Vec2(0, kSlide));
    m_confirmButton->runAction(engine::MoveTo::create(kShowSeconds, m_confirmShown));
}

void DialogSettingsLayer::hide() {
    clearAllActions();
    engine::DrawNode* backdrop = m_backdrop;
    engine::Sprite* panel = m_panel;
    engine::Button* confirm = m_confirmButton;
    m_backdrop->runAction(
        engine::ActionFloat::create(kFadeOutSeconds, 1, 0, [backdrop, panel, confirm](float value) {
            backdrop->setOpacity(static_cast<uint8_t>(value * 255));
            if (value < 0.2f) {
                backdrop->setVisible(false);
                panel->setVisible(false);
                confirm->setVisible(false);
            }
        }));
    m_panel->runAction(engine::MoveTo::create(kShowSeconds, m_panelHidden));
    m_confirmButton->runAction(engine::MoveTo::create(kShowSeconds, m_confirmHidden));
    if (m_closeCallBack) {
        m_closeCallBack();
    }
}

void DialogSettingsLayer::clearAllActions() {
    m_backdrop->stopAllActions();
    m_panel->stopAllActions();
    m_confirmButton->stopAllActions();
}

void DialogSettingsLayer::wifiConnect(engine::Ref* /*sender*/) {}
