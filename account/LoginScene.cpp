/*
 * Builds the sign-in screen, switches between its four panels and hands the user's input on.
 * init() loads the button sheet, builds the backdrop and then the panels, whose places are
 * measured from the right cloud; showPanel() later just changes which layer is visible. The WeChat
 * and Weibo buttons lead to LoginCompletion, while the phone forms pass their texts to
 * m_phoneSignIn, which also gets the SMS kit's answers. The request flag and login type belong to
 * LoginCompletion and are only referred to here, so they outlast any one scene.
 */
#include "account/LoginScene.h"

#include <algorithm>
#include <cmath>

#include "account/LoginCompletion.h"
#include "app/AppFont.h"
#include "app/Helpers.h"
#include "app/TexturePackerLogin.h"
#include "app/TouchAnswer.h"
#include "cardgame/WumbleUpdateScene.h"
#include "engine/core/Director.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/textures/TextureCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemFont.h"
#include "store/DataTableUser.h"

// Binding a reference does not read the object behind it, so it does not matter which of the two
// source files is initialised first.
std::atomic<bool>& LoginScene::m_requesting = LoginCompletion::sm_requesting;
std::atomic<int>& LoginScene::m_loginType = LoginCompletion::sm_loginType;
// The clouds' angle and resting places are shared by all login scenes: after a sign-out the new
// scene's clouds go on from where the last ones stopped.
float LoginScene::sm_cloudAngle = 0;
bool LoginScene::sm_cloudRestKnown = false;
engine::Vec2 LoginScene::sm_cloudLeftRest;
engine::Vec2 LoginScene::sm_cloudRightRest;

namespace {

// The scene's frame of reference: the visible area, the design scale and the bands.
struct Frame {
    engine::Vec2 origin;
    engine::Size size;
    float scale = 1;
    float top = 0;     // T
    float bottom = 0;  // B

    static Frame current() {
        auto* director = engine::Director::getInstance();
        Frame frame;
        frame.origin = director->getVisibleOrigin();
        frame.size = director->getVisibleSize();
        frame.scale = adaptation(engine::Vec2(1920, 1080));
        // Bands kept free of the panels, as shares of the height: for a visible height of 1080 and
        // an origin of 0, the top band is 162 and the bottom band 194.4.
        frame.top = 0.15f * (frame.size.height - frame.origin.y);
        frame.bottom = 0.18f * (frame.size.height - frame.origin.y);
        return frame;
    }
};

engine::Label* caption(const std::string& text, float size) {
    return engine::Label::createWithTTF(text, kFont, size);
}

// Press feedback: pressed at 1.1 times the design scale.
void feedback(engine::Button* button, float scale, TouchAnswerCallback click) {
    touchAnswer(button, std::move(click), 1.1f * scale, scale);
}

// the form's captions and texts stand on the white border
const engine::Color4B kCaptionColour{58, 181, 255, 255};
const engine::Color4B kTextColour{80, 80, 80, 255};

// The common set-up of the form's fields. The anchor at the left middle lets the rows place a
// field by where its text starts. Null when the box cannot be made, which addRow accepts.
engine::EditBox* field(const engine::Size& size, int maxLength, engine::EditBox::InputMode mode) {
    engine::EditBox* box = engine::EditBox::create(size, "Empty.png");
    if (box == nullptr) {
        return nullptr;
    }
    box->setFontName(kFont);
    box->setFontSize(12);
    box->setFontColor(kTextColour);
    box->setTextHorizontalAlignment(engine::TextHAlignment::LEFT);
    box->setMaxLength(maxLength);
    box->setInputMode(mode);
    box->setAnchorPoint(engine::Vec2(0, 0.5f));
    return box;
}

engine::EditBox* passwordField(const engine::Size& size) {
    engine::EditBox* box =
        field(size, LoginScene::kPasswordLength, engine::EditBox::InputMode::SINGLE_LINE);
    if (box != nullptr) {
        box->setInputFlag(engine::EditBox::InputFlag::PASSWORD);
        box->setReturnType(engine::EditBox::KeyboardReturnType::DONE);
    }
    return box;
}

}  // namespace

LoginScene* LoginScene::create() {
    auto* scene = new LoginScene();
    return engine::finishCreate(scene, scene->init());
}

LoginScene* LoginScene::CreateScene() {
    return create();
}

// Reads the table anew at each call: someone is signed in when the active row has a user id.
bool LoginScene::isLogined() {
    return !DataTableUser::instance()->getActivation().userId.empty();
}

LoginScene::~LoginScene() {
    // Set at the end of init(), so a scene whose init() stopped early does not remove a handler it
    // never registered.
    if (m_handlerSet) {
        smssdk::SmsSdk::removeHandler(this);
    }
    // a login scene that replaces this one (a sign-out while it shows) was built before this
    // one goes, and draws its buttons from the same sheet
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    // With no running scene the cast gives null, and the sheet is removed as for any scene that is
    // not a login scene.
    if (running != this && dynamic_cast<LoginScene*>(running) != nullptr) {
        return;
    }
    TexturePacker::Login::removeSpriteFramesFromCache();
}

// The sheet must be loaded before the buttons are built from its frames, and the backdrop before
// the panels, which measure their space from the right cloud.
bool LoginScene::init() {
    if (!BaseScene::init()) {
        return false;
    }
    m_phoneSignIn.reset();
    TexturePacker::Login::addSpriteFramesToCache();
    m_panel = EntryPanel;

    buildBackdrop();
    buildEntry();
    buildPanel(SignInPanel);
    buildPanel(RegisterPanel);
    buildPanel(ResetPanel);

    // the sheets of the scenes a sign-in opens are decoded off the main thread while the form
    // shows, not after the sign-in
    auto* textures = engine::TextureCache::getInstance();
    // No callback, as nothing here waits for the pictures; they only need to be in the cache by
    // the time the next scene asks for them.
    textures->addImageAsync(WumbleUpdateScene::kSheetTexture, nullptr);
    textures->addImageAsync(WumbleUpdateScene::kGameSheetTexture, nullptr);

    scheduleUpdate();
    m_eye.listenOn(*this);

    // Registered after all panels exist, so an SMS answer cannot arrive before the nodes it may
    // concern.
    smssdk::SmsSdk::setHandler(this);
    m_handlerSet = true;
    return true;
}

// Sways the clouds sideways about their resting places: the left by up to 10 units in a cycle of
// about 6.3 seconds, the right by up to 15 in about 5.7 seconds, so they drift out of step.
// Heights stay fixed, which is why the panels can be measured from a cloud.
void LoginScene::update(float dt) {
    sm_cloudAngle += dt;
    if (m_cloudLeft == nullptr || m_cloudRight == nullptr) {
        return;
    }
    // Recorded once, before the first movement. Later scenes reuse the values, so the sway never
    // starts from a place that is already shifted.
    if (!sm_cloudRestKnown) {
        sm_cloudLeftRest = m_cloudLeft->getPosition();
        sm_cloudRightRest = m_cloudRight->getPosition();
        sm_cloudRestKnown = true;
    }
    m_cloudLeft->setPosition(sm_cloudLeftRest.x + 10 * std::sin(sm_cloudAngle), sm_cloudLeftRest.y);
    m_cloudRight->setPosition(sm_cloudRightRest.x + 15 * std::cos(1.1f * sm_cloudAngle),
                              sm_cloudRightRest.y);
}

engine::Layer* LoginScene::panelLayer(Panel panel) const {
    switch (panel) {
        case EntryPanel:
            return m_entryLayer;
        case SignInPanel:
            return m_loginLayer;
        case RegisterPanel:
            return m_registerLayer;
        case ResetPanel:
            return m_resetLayer;
    }
    return nullptr;
}

// Filled by addActionButton for the three form panels; the entry panel has no action button.
engine::Button* LoginScene::actionButton(Panel panel) const {
    return m_actionButtons[panel];
}

// ---- building the nodes: the backdrop, the entry choices and the three form panels

void LoginScene::buildBackdrop() {
    const Frame f = Frame::current();
    const float ox = f.origin.x;
    const float oy = f.origin.y;
    const float W = f.size.width;
    const float H = f.size.height;

    if (engine::Sprite* background = engine::Sprite::create("BackgroundImage.png")) {
        const engine::Size picture = background->getContentSize();
        background->setPosition(ox + W / 2, oy + H / 2);
        // Width and height are scaled separately, so the picture fills the visible area whatever
        // its proportions. A picture without a size keeps its scale, as the division would fail.
        if (picture.width > 0 && picture.height > 0) {
            background->setScale(W / picture.width, H / picture.height);
        }
        addChild(background, 0);
    }
    if (engine::Label* title = caption("Wumble", 30)) {
        // The title's upper edge lies on the lower edge of the top band.
        title->setPosition(ox + W / 2, oy + H - f.top - title->getContentSize().height / 2);
        addChild(title, 1);
    }
    m_cloudLeft = engine::Sprite::create("Cloud.png");
    m_cloudRight = engine::Sprite::create("Cloud.png");
    if (m_cloudLeft != nullptr && m_cloudRight != nullptr) {
        // the cloud as shown: its artwork is drawn for the 1920 x 1080 reference
        const float hc = m_cloudLeft->getContentSize().height * f.scale;
        m_cloudLeft->setPosition(ox + 0.25f * W, oy + H - f.top - 5 - hc / 2);
        // Hangs 10 lower than the left cloud, so its lower edge is the one the panels have to stay
        // below.
        m_cloudRight->setPosition(ox + 0.75f * W, oy + H - f.top - 15 - hc / 2);
        m_cloudLeft->setScale(f.scale);
        m_cloudRight->setScale(f.scale);
        addChild(m_cloudLeft, 2);
        addChild(m_cloudRight, 2);
    }
    m_backButton = engine::Button::create("Back.png", "Back.png");
    if (m_backButton != nullptr) {
        m_backButton->setScale(f.scale);
        const engine::Size size = m_backButton->getContentSize();
        // Leaves 20 units between the button and the left and upper edges; the content size is
        // unscaled and is multiplied by the design scale first.
        m_backButton->setPosition(ox + 20 + size.width * f.scale / 2,
                                  oy + H - 20 - size.height * f.scale / 2);
        m_backButton->setVisible(false);
        feedback(m_backButton, f.scale, [this](engine::Ref*) { loginBack(); });
        addChild(m_backButton, 3);
    }
}

// the lower edge of the right cloud
static float cloudsLowerEdge(const engine::Sprite* rightCloud, const Frame& f) {
    // Without the cloud, the line where its upper edge would have been is used, so the panels
    // still get a place.
    if (rightCloud == nullptr) {
        return f.origin.y + f.size.height - f.top - 15;
    }
    return rightCloud->getPositionY() -
           rightCloud->getContentSize().height * rightCloud->getScaleY() / 2;
}

// Puts the three ways to sign in at a quarter, a half and three quarters of the width, each with
// its caption below.
void LoginScene::buildEntry() {
    const Frame f = Frame::current();
    const float W = f.size.width;
    const float Yc = cloudsLowerEdge(m_cloudRight, f);
    // Halfway between the clouds and the bottom band: with 800 and 194 this gives 497, the buttons
    // at 527 and the captions at 487.
    const float Ye = (Yc + f.bottom) / 2;

    m_entryLayer = engine::Layer::create();
    addChild(m_entryLayer, 2);
    struct Choice {
        const std::string& frame;
        const char* caption;
        float x;
        void (LoginScene::*action)(engine::Ref*);
    };
    const Choice choices[] = {
        {TexturePacker::Login::loginWechat, "微信", 0.25f * W, &LoginScene::loginWechat},
        {TexturePacker::Login::loginSina, "微博", 0.5f * W, &LoginScene::loginSina},
        {TexturePacker::Login::loginPhone, "手机", 0.75f * W, &LoginScene::loginPhone},
    };
    int index = 0;
    for (const Choice& choice : choices) {
        engine::Button* button =
            engine::Button::create(choice.frame, choice.frame, "", engine::TextureResType::PLIST);
        if (button != nullptr) {
            button->setScale(f.scale);
            button->setPosition(choice.x, Ye + 30);
            // Copied out of the table, which is gone when the button is pressed.
            auto action = choice.action;
            feedback(button, f.scale,
                     [this, action](engine::Ref* sender) { (this->*action)(sender); });
            m_entryLayer->addChild(button);
        }
        // The index moves on even for a button that could not be made, so each slot keeps matching
        // its choice.
        m_entryButtons[index++] = button;
        if (engine::Label* label = caption(choice.caption, 12)) {
            label->setPosition(choice.x, Ye - 10);
            m_entryLayer->addChild(label);
        }
    }
}

// Builds one hidden form: the border with its dividers, the rows of caption and field, the text
// links and the action button. Sign-in has two rows, registration and reset have three and differ
// in their captions and in the members that take the fields. Without the border picture the layer
// stays empty.
void LoginScene::buildPanel(Panel panel) {
    const Frame f = Frame::current();
    const float ox = f.origin.x;
    const float oy = f.origin.y;
    const float W = f.size.width;
    const float Yc = cloudsLowerEdge(m_cloudRight, f);
    // The height between the bottom band and the clouds, from which border and action button get
    // their shares.
    const float A = Yc - f.bottom - oy;
    const bool signIn = panel == SignInPanel;

    engine::Layer* layer = engine::Layer::create();
    layer->setVisible(false);
    addChild(layer, 1);
    (signIn ? m_loginLayer : panel == RegisterPanel ? m_registerLayer : m_resetLayer) = layer;

    const float wb = 0.5f * (ox + W);
    // With 500 units of height the sign-in border is 200 high and starts 50 below the clouds; the
    // other two are 300 high and start 0.2 * (500 - 300) = 40 below them.
    const float hb = (signIn ? 0.4f : 0.6f) * A;
    engine::Scale9Sprite* border =
        engine::Scale9Sprite::createWithSpriteFrameName(TexturePacker::Login::loginBorder);
    if (border == nullptr) {
        return;
    }
    border->setContentSize(engine::Size(wb, hb));
    border->setPosition(0.5f * (ox + W),
                        signIn ? Yc - hb / 2 - 0.1f * A : Yc - hb / 2 - 0.2f * (A - hb));
    layer->addChild(border);

    engine::DrawNode* lines = engine::DrawNode::create(2);
    const engine::Color4F lineColour = createColor4FWithStr("#3AB5FF", 1);
    // One line fewer than there are rows, at equal distances.
    const std::vector<float> dividers =
        signIn ? std::vector<float>{hb / 2} : std::vector<float>{hb / 3, 2 * hb / 3};
    for (float y : dividers) {
        lines->drawLine(engine::Vec2(15, y), engine::Vec2(wb - 15, y), lineColour);
    }
    border->addChild(lines);

    // every field starts where a three-character caption ends
    engine::Label* measure = caption("手机号", 12);
    // The fallback is the width of three characters at size 12. The measuring label itself is
    // never shown.
    const float cw = measure != nullptr ? measure->getContentSize().width : 36;

    struct Row {
        const char* caption;
        float y;
        engine::EditBox* field;
        float fieldShift;
    };
    // Makes the field a child of its caption, so its position counts from the caption's lower left
    // corner: 10 to the right of the common caption width and level with the caption's middle. If
    // the caption cannot be made, the field is not attached either.
    auto addRow = [&](const Row& row) -> engine::Label* {
        engine::Label* label = caption(row.caption, 12);
        if (label == nullptr) {
            return nullptr;
        }
        label->setAnchorPoint(engine::Vec2(0, 0.5f));
        label->setTextColor(kCaptionColour);
        label->setPosition(20, row.y);
        border->addChild(label);
        if (row.field != nullptr) {
            row.field->setPosition(cw + 10, label->getContentSize().height / 2 + row.fieldShift);
            label->addChild(row.field);
        }
        return label;
    };

    auto* menu = engine::Menu::create();
    border->addChild(menu);
    using Mode = engine::EditBox::InputMode;
    if (signIn) {
        // The caption starts at 20 and the field 10 after it, at cw + 30, so this width ends 30
        // before the border's right edge.
        const engine::Size size(wb - 60 - cw, hb / 2);
        m_loginPhoneField = field(size, kPhoneLength, Mode::NUMERIC);
        m_loginPasswordField = passwordField(size);
        // The rows lie at three quarters and one quarter of the border, each moved 2 towards the
        // divider.
        addRow({"手机号", 0.75f * hb - 2, m_loginPhoneField, 0});
        engine::Label* password = addRow({"密码", 0.25f * hb + 2, m_loginPasswordField, -2});
        if (password != nullptr) {
            m_eye.build(password, cw, size.width, Frame::current().scale, kTextColour,
                        m_loginPasswordField, m_loginLayer);
        }
        auto* toRegister = engine::MenuItemFont::create(
            "手机号注册", [this](engine::Ref* sender) { toPhoneRegister(sender); });
        auto* toReset = engine::MenuItemFont::create(
            "忘记密码？", [this](engine::Ref* sender) { toForgetPassword(sender); });
        // The font size is set before the links are measured below, since their content size
        // follows from it.
        for (engine::MenuItemFont* item : {toRegister, toReset}) {
            item->setFontSizeObj(10);
            menu->addChild(item);
        }
        const engine::Size first = toRegister->getContentSize();
        const engine::Size second = toReset->getContentSize();
        // A negative height puts the links under the border, their upper edges 3 below it.
        toRegister->setPosition(3 + first.width / 2, -first.height / 2 - 3);
        toReset->setPosition(wb - second.width / 2, -second.height / 2 - 3);
        addActionButton(layer, panel, hb, "登陆");
        return;
    }

    const bool registering = panel == RegisterPanel;
    const engine::Size wide(wb - 60 - cw, hb / 3);
    // Ends 50 earlier than the wide fields, which leaves room for the send link at the right of
    // the code row.
    const engine::Size narrow(wb - 110 - cw, hb / 3);
    engine::EditBox* phone = field(wide, kPhoneLength, Mode::NUMERIC);
    engine::EditBox* code = field(narrow, kCodeLength, Mode::NUMERIC);
    engine::EditBox* password = passwordField(wide);
    // Of all fields only the two code fields report back, so editBoxReturn runs when a code has
    // been typed.
    if (code != nullptr) {
        code->setDelegate(this);
    }
    // The rows are centred in the thirds of the border: for a height of 300 at 250, 150 and 50,
    // the upper two lowered by 2.
    addRow({"手机号", hb / 1.2f - 2, phone, 0});
    addRow({"验证码", hb / 2 - 2, code, 0});
    addRow({registering ? "密码" : "新密码", hb / 6, password, 0});
    (registering ? m_registerPhoneField : m_resetPhoneField) = phone;
    (registering ? m_registerCodeField : m_resetCodeField) = code;
    (registering ? m_registerPasswordField : m_resetPasswordField) = password;

    auto* send =
        engine::MenuItemFont::create("发送验证码", [this, registering](engine::Ref* sender) {
            if (registering) {
                registerSendVerificationCode(sender);
            } else {
                forgetPasswordSendVerificationCode(sender);
            }
        });
    send->setFontNameObj(kFont);
    send->setFontSizeObj(8);
    send->getLabel()->setTextColor(kCaptionColour);
    send->setPosition(wb - send->getContentSize().width / 2 - 20, hb / 2);
    menu->addChild(send);
    (registering ? m_registerSendItem : m_resetSendItem) = send;
    addActionButton(layer, panel, hb, registering ? "注册" : "确认修改");
}

// Places the form's button in the space between the border and the bottom band. Needs the finished
// backdrop and the border's height, so buildPanel calls it last.
void LoginScene::addActionButton(engine::Layer* layer, Panel panel, float borderHeight,
                                 const char* text) {
    const Frame f = Frame::current();
    const float ox = f.origin.x;
    const float oy = f.origin.y;
    const float A = cloudsLowerEdge(m_cloudRight, f) - f.bottom - oy;
    const bool signIn = panel == SignInPanel;

    engine::Button* button =
        engine::Button::create(TexturePacker::Login::loginButton, TexturePacker::Login::loginButton,
                               "", engine::TextureResType::PLIST);
    if (button == nullptr) {
        return;
    }
    button->setScale(f.scale);
    const float hbtn = button->getContentSize().height * f.scale;
    // The distance from the bottom band to the border's lower edge. For 500 units of height and a
    // sign-in border of 200 it is 0.9 * 500 - 200 = 250; for a border of 300 it is 0.92 * 500 -
    // 300 = 160.
    const float D = (signIn ? 0.9f : 0.92f) * A - borderHeight;
    const float lower = oy + f.bottom + hbtn / 2 + (signIn ? 0 : 5);
    const float upper = oy + f.bottom + D - hbtn / 2 - 10;
    const float middle = oy + f.bottom + D / 3;
    float y = 0;
    // The limits are the centres at which the button rests on the bottom band and at which it
    // stays 10 below the border. In a space of 250, counted from the band, a button 60 high has
    // limits 30 and 210 and goes to the third, about 83. One 260 high has limits 130 and 110,
    // cannot keep both, and keeps its distance from the border.
    if (lower > upper) {
        y = upper;
    } else if (middle > upper) {
        y = lower;
    } else {
        y = std::max(lower, middle);
    }
    button->setPosition(0.5f * (ox + f.size.width), y);
    layer->addChild(button);
    if (engine::Label* label = caption(text, 12)) {
        const engine::Size size = button->getContentSize();
        label->setPosition(size.width / 2, size.height / 2);
        // Cancels the scale of the button it is added to, so the caption has the same size on
        // every screen as the form's other texts.
        label->setScale(1 / f.scale);
        button->addChild(label);
    }
    TouchAnswerCallback action;
    switch (panel) {
        case SignInPanel:
            action = [this](engine::Ref* sender) { login(sender); };
            break;
        case RegisterPanel:
            action = [this](engine::Ref* sender) { phoneRegister(sender); };
            break;
        default:
            action = [this](engine::Ref* sender) { forgetPassword(sender); };
            break;
    }
    feedback(button, f.scale, std::move(action));
    m_actionButtons[panel] = button;
}

// ---- switching panels

void LoginScene::showPanel(Panel panel) {
    // Visits all four layers, so exactly the chosen one is visible. The others are hidden and not
    // rebuilt, which keeps what was typed in them.
    for (Panel each : {EntryPanel, SignInPanel, RegisterPanel, ResetPanel}) {
        if (engine::Layer* layer = panelLayer(each)) {
            layer->setVisible(each == panel);
        }
    }
    if (m_backButton != nullptr) {
        m_backButton->setVisible(panel != EntryPanel);
    }
    m_panel = panel;
}

void LoginScene::loginPhone(engine::Ref*) {
    // Works from the entry panel alone, so a late click cannot open a form over another one. The
    // two links below check for the sign-in panel in the same way.
    if (m_panel == EntryPanel) {
        showPanel(SignInPanel);
    }
}

void LoginScene::toPhoneRegister(engine::Ref*) {
    if (m_panel == SignInPanel) {
        showPanel(RegisterPanel);
    }
}

void LoginScene::toForgetPassword(engine::Ref*) {
    if (m_panel == SignInPanel) {
        showPanel(ResetPanel);
    }
}

// Goes up one level: registration and reset return to sign-in, sign-in to the entry choices. On
// the entry panel nothing happens.
void LoginScene::loginBack() {
    switch (m_panel) {
        case SignInPanel:
            showPanel(EntryPanel);
            break;
        case RegisterPanel:
        case ResetPanel:
            showPanel(SignInPanel);
            break;
        default:
            break;
    }
}

// ---- external sign-in

void LoginScene::loginWechat(engine::Ref*) {
    LoginCompletion::startExternalSignIn(sharesdk::kWeChat);
}

void LoginScene::loginSina(engine::Ref*) {
    LoginCompletion::startExternalSignIn(sharesdk::kSinaWeibo);
}

// Passes the kit's answer on without using any member of the scene, as it may arrive on the kit's
// thread.
void LoginScene::getUserResultHandler(int requestId, sharesdk::C2DXResponseState state,
                                      sharesdk::C2DXPlatType platform,
                                      const sharesdk::Fields& userInfo) {
    LoginCompletion::externalUserAnswered(requestId, state, platform, userInfo);
}

// For an answer without a login type of its own: takes the type the user last started with. The
// other overload suits a caller that knows which request was answered.
void LoginScene::loginCallBack(const std::string& answer) {
    loginCallBack(answer, static_cast<DataUserInfo::LoginType>(m_loginType.load()));
}

void LoginScene::loginCallBack(const std::string& answer, DataUserInfo::LoginType loginType) {
    LoginCompletion::complete(answer, loginType);
}

// ---- the phone way

void LoginScene::login(engine::Ref*) {
    m_phoneSignIn.signIn(m_loginPhoneField->getText(), m_loginPasswordField->getText());
}

void LoginScene::phoneRegister(engine::Ref*) {
    sendConfirmedPhoneRequest(RegisterPanel);
}

void LoginScene::forgetPassword(engine::Ref*) {
    sendConfirmedPhoneRequest(ResetPanel);
}

// Reads the three texts from the form of the given panel, so a registration never picks up what
// was typed in the reset form.
void LoginScene::sendConfirmedPhoneRequest(Panel panel) {
    const bool registering = panel == RegisterPanel;
    m_phoneSignIn.sendConfirmed(
        registering ? PhoneSignIn::Form::Register : PhoneSignIn::Form::Reset,
        (registering ? m_registerPhoneField : m_resetPhoneField)->getText(),
        (registering ? m_registerCodeField : m_resetCodeField)->getText(),
        (registering ? m_registerPasswordField : m_resetPasswordField)->getText());
}

void LoginScene::registerSendVerificationCode(engine::Ref*) {
    m_phoneSignIn.requestCode(PhoneSignIn::Form::Register, m_registerPhoneField->getText(),
                              m_registerSendItem);
}

void LoginScene::forgetPasswordSendVerificationCode(engine::Ref*) {
    m_phoneSignIn.requestCode(PhoneSignIn::Form::Reset, m_resetPhoneField->getText(),
                              m_resetSendItem);
}

// Pairs the code with the phone number of the same form, read at this moment, so a number
// corrected before the code was entered counts. A field that is neither code field would go on
// with an empty number.
void LoginScene::editBoxReturn(engine::EditBox* field) {
    std::string phone;
    if (field == m_registerCodeField) {
        phone = m_registerPhoneField->getText();
    } else if (field == m_resetCodeField) {
        phone = m_resetPhoneField->getText();
    }
    m_phoneSignIn.commitCode(phone, field->getText());
}

// The kit's text is dropped here and in onError; the kind of action is all that is passed on.
void LoginScene::onComplete(smssdk::SMSSDKActionType action, const std::string&) {
    m_phoneSignIn.onComplete(action);
}

void LoginScene::onError(smssdk::SMSSDKActionType action, const std::string&) {
    m_phoneSignIn.onError(action);
}
