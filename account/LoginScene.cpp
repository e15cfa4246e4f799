#include "account/LoginScene.h"

#include <rapidjson/document.h>

#include <cmath>

#include "account/LoginCompletion.h"
#include "account/PhoneSignIn.h"
#include "app/TexturePackerLogin.h"
#include "base/BoundedJson.h"
#include "engine/actions/ActionFloat.h"
#include "engine/core/Director.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Sprite.h"
#include "engine/touch/TouchListener.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/MenuItemFont.h"
#include "engine/ui/MessageBox.h"
#include "net/Http.h"
#include "store/DataTableUser.h"

std::atomic<bool> LoginScene::m_requesting{false};
std::atomic<int> LoginScene::m_loginType{DataUserInfo::Phone};
float LoginScene::sm_cloudAngle = 0;
bool LoginScene::sm_cloudRestKnown = false;
engine::Vec2 LoginScene::sm_cloudLeftRest;
engine::Vec2 LoginScene::sm_cloudRightRest;

namespace {

const engine::Color3B kCountingColor{204, 204, 204};
const engine::Color3B kReadyColor{255, 255, 255};

void tell(const std::string& message) {
    engine::MessageBox::show(message, "");
}

// The answer's "success", "code": true/false/absent and the code text when there is one.
struct Envelope {
    bool parsed = false;
    bool hasSuccess = false;
    bool success = false;
    bool hasCode = false;
    std::string code;
};

Envelope readEnvelope(const std::string& body) {
    Envelope envelope;
    rapidjson::Document document;
    if (!base::parseBoundedJson(document, body) || !document.IsObject()) {
        return envelope;
    }
    const rapidjson::Value& root = document;
    envelope.parsed = true;
    auto success = root.FindMember("success");
    if (success != root.MemberEnd()) {
        envelope.hasSuccess = true;
        envelope.success = success->value.IsBool() && success->value.GetBool();
    }
    auto code = root.FindMember("code");
    if (code != root.MemberEnd()) {
        envelope.hasCode = true;
        envelope.code = code->value.IsString() ? code->value.GetString() : "";
    }
    return envelope;
}

}  // namespace

LoginScene* LoginScene::create() {
    auto* scene = new LoginScene();
    return engine::finishCreate(scene, scene->init());
}

LoginScene* LoginScene::CreateScene() {
    return create();
}

bool LoginScene::isLogined() {
    return !DataTableUser::instance()->getActivation().userId.empty();
}

LoginScene::~LoginScene() {
    if (m_handlerSet) {
        smssdk::SmsSdk::removeHandler(this);
    }
    if (m_eyeListener != nullptr) {
        m_eyeListener->release();
    }
    // a login scene that replaces this one (a sign-out while it shows) was built before this
    // one goes, and draws its buttons from the same sheet
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    if (running != this && dynamic_cast<LoginScene*>(running) != nullptr) {
        return;
    }
    TexturePacker::Login::removeSpriteFramesFromCache();
}

bool LoginScene::init() {
    if (!BaseScene::init()) {
        return false;
    }
    m_requesting = false;
    m_registerCountdown = 0;
    m_resetCountdown = 0;
    m_codeVerified = false;
    m_lastCode.clear();
    m_lastPhone.clear();
    TexturePacker::Login::addSpriteFramesToCache();
    m_panel = EntryPanel;

    buildBackdrop();
    buildEntry();
    buildPanel(SignInPanel);
    buildPanel(RegisterPanel);
    buildPanel(ResetPanel);

    scheduleUpdate();
    m_eyeListener = engine::TouchListener::create();
    m_eyeListener->retain();
    m_eyeListener->setSwallowTouches(true);
    m_eyeListener->onTouchBegan = [this](const engine::Touch& touch) {
        return onEyeTouchBegan(touch.location);
    };
    m_eyeListener->onTouchEnded = [this](const engine::Touch&) { onEyeTouchEnded(); };
    m_eyeListener->onTouchCancelled = [this](const engine::Touch&) { onEyeTouchEnded(); };
    addTouchListener(m_eyeListener);

    smssdk::SmsSdk::setHandler(this);
    m_handlerSet = true;
    return true;
}

void LoginScene::update(float dt) {
    sm_cloudAngle += dt;
    if (m_cloudLeft == nullptr || m_cloudRight == nullptr) {
        return;
    }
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

engine::Button* LoginScene::actionButton(Panel panel) const {
    return m_actionButtons[panel];
}

// ---- panels

void LoginScene::showPanel(Panel panel) {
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

// ---- the password eye

bool LoginScene::onEyeTouchBegan(const engine::Vec2& location) {
    if (m_eye != nullptr && m_eye->isVisible() && m_loginLayer->isVisible()) {
        const engine::Vec2 local = m_eye->convertToNodeSpace(location);
        const engine::Size size = m_eye->getContentSize();
        if (engine::Rect(0, 0, size.width, size.height).containsPoint(local)) {
            m_revealing = true;
            m_eye->setSpriteFrame(TexturePacker::Login::loginEyeOpen);
            m_revealLabel->setString(m_loginPasswordField->getText());
            m_loginPasswordField->setVisible(false);
            m_revealLabel->setVisible(true);
        }
    }
    return true;
}

void LoginScene::onEyeTouchEnded() {
    if (!m_revealing) {
        return;
    }
    m_revealing = false;
    m_eye->setSpriteFrame(TexturePacker::Login::loginEyeClose);
    m_revealLabel->setVisible(false);
    m_revealLabel->setString("");
    m_loginPasswordField->setVisible(true);
}

// ---- external sign-in

void LoginScene::loginWechat(engine::Ref*) {
    LoginCompletion::startExternalSignIn(sharesdk::kWeChat);
}

void LoginScene::loginSina(engine::Ref*) {
    LoginCompletion::startExternalSignIn(sharesdk::kSinaWeibo);
}

void LoginScene::getUserResultHandler(int requestId, sharesdk::C2DXResponseState state,
                                      sharesdk::C2DXPlatType platform,
                                      const sharesdk::Fields& userInfo) {
    LoginCompletion::externalUserAnswered(requestId, state, platform, userInfo);
}

void LoginScene::loginCallBack(const std::string& answer) {
    loginCallBack(answer, static_cast<DataUserInfo::LoginType>(m_loginType.load()));
}

void LoginScene::loginCallBack(const std::string& answer, DataUserInfo::LoginType loginType) {
    LoginCompletion::complete(answer, loginType);
}

// ---- the phone way

void LoginScene::login(engine::Ref*) {
    if (m_requesting) {
        return;
    }
    const std::string phone = m_loginPhoneField->getText();
    const std::string password = m_loginPasswordField->getText();
    if (phone.empty()) {
        tell("请输入账号密码");
        return;
    }
    if (password.empty()) {
        tell("请输入密码");
        return;
    }
    m_requesting = true;
    m_loginType = DataUserInfo::Phone;
    const Http::Parameters form{{"userMobile", phone}, {"userPwd", password}};
    Http::Post(
        Http::serviceBaseUrl() + "/user/jwt/access.do", &form,
        [](Http*, std::string body) {
            loginCallBack(body, DataUserInfo::Phone);
            m_requesting = false;
        },
        [](Http*, std::string) {
            tell("网络异常");
            m_requesting = false;
        },
        false);
}

void LoginScene::phoneRegister(engine::Ref*) {
    sendConfirmedPhoneRequest(RegisterPanel);
}

void LoginScene::forgetPassword(engine::Ref*) {
    sendConfirmedPhoneRequest(ResetPanel);
}

void LoginScene::sendConfirmedPhoneRequest(Panel panel) {
    if (m_requesting) {
        return;
    }
    const bool registering = panel == RegisterPanel;
    const std::string phone = (registering ? m_registerPhoneField : m_resetPhoneField)->getText();
    const std::string code = (registering ? m_registerCodeField : m_resetCodeField)->getText();
    const std::string password =
        (registering ? m_registerPasswordField : m_resetPasswordField)->getText();
    if (phone.empty()) {
        tell("请输入手机号");
        return;
    }
    if (!IsPhoneNumber(phone)) {
        tell("请输入合法手机号");
        return;
    }
    if (password.empty()) {
        tell("请输入密码");
        return;
    }
    if (code.empty()) {
        tell("请输入验证码");
        return;
    }
    if (!m_codeVerified || phone != m_lastPhone) {
        tell("验证码错误");
        return;
    }
    m_requesting = true;
    if (registering) {
        const Http::Parameters form{
            {"authCode", phone},       {"authType", "mobile"}, {"authCredential", password},
            {"userType", "GAME_USER"}, {"loginName", phone},   {"userMobile", phone},
            {"userEmail", ""},         {"userName", phone},    {"userSex", "2"},
            {"userBirthday", ""},
        };
        Http::Post(
            Http::serviceBaseUrl() + "/user/auth/register.do", &form,
            [](Http*, std::string body) {
                m_requesting = false;
                const Envelope envelope = readEnvelope(body);
                if (!envelope.parsed || !envelope.hasSuccess) {
                    return;
                }
                if (envelope.success) {
                    tell("注册成功");
                } else if (!envelope.hasCode) {
                    tell("未知错误");
                } else if (envelope.code == "USER_ALREADY_EXIST") {
                    tell("手机号已注册");
                }
            },
            [](Http*, std::string) { m_requesting = false; }, false);
    } else {
        const Http::Parameters form{{"userMobile", phone}, {"userPwd", password}};
        Http::Post(
            Http::serviceBaseUrl() + "/game/user/updatePwd.do", &form,
            [](Http*, std::string body) {
                m_requesting = false;
                const Envelope envelope = readEnvelope(body);
                if (!envelope.parsed || !envelope.hasSuccess) {
                    return;
                }
                if (envelope.success) {
                    tell("修改密码成功");
                } else if (!envelope.hasCode) {
                    tell("未知错误");
                }
            },
            [](Http*, std::string) { m_requesting = false; }, false);
    }
}

void LoginScene::registerSendVerificationCode(engine::Ref*) {
    requestCode(m_registerPhoneField, m_registerSendItem, m_registerCountdown, kRegisterTemplate);
}

void LoginScene::forgetPasswordSendVerificationCode(engine::Ref*) {
    requestCode(m_resetPhoneField, m_resetSendItem, m_resetCountdown, kResetTemplate);
}

void LoginScene::requestCode(engine::EditBox* phoneField, engine::MenuItemFont* sendItem,
                             int& countdown, const char* templateCode) {
    if (countdown != 0) {
        return;
    }
    const std::string phone = phoneField->getText();
    if (!IsPhoneNumber(phone)) {
        tell("请输入合法手机号");
        return;
    }
    smssdk::SmsSdk::getCode(0, smsPhoneNumber(phone), kZone, templateCode);
    countdown = kCountdownSeconds;
    int* counter = &countdown;
    runAction(engine::ActionFloat::create(
        kCountdownSeconds, kCountdownSeconds, 0, [sendItem, counter](float value) {
            const int seconds = static_cast<int>(value);
            if (seconds != 0) {
                sendItem->setString("重新发送(" + std::to_string(seconds) + ")");
                sendItem->getLabel()->setColor(kCountingColor);
            } else {
                sendItem->setString("重新发送");
                sendItem->getLabel()->setColor(kReadyColor);
            }
            *counter = seconds;
        }));
}

void LoginScene::editBoxReturn(engine::EditBox* field) {
    std::string phone;
    if (field == m_registerCodeField) {
        phone = m_registerPhoneField->getText();
    } else if (field == m_resetCodeField) {
        phone = m_resetPhoneField->getText();
    }
    const std::string code = field->getText();
    if (!IsPhoneNumber(phone)) {
        return;
    }
    if (code == m_lastCode && phone == m_lastPhone) {
        return;
    }
    m_lastCode = code;
    m_lastPhone = phone;
    m_codeCommits.with([this](CodeCommits& commits) {
        ++commits.made;
        m_codeVerified = false;
    });
    smssdk::SmsSdk::commitCode(smsPhoneNumber(phone), kZone, code);
}

void LoginScene::onComplete(smssdk::SMSSDKActionType action, const std::string&) {
    if (action != smssdk::kCommitVerificationCode) {
        return;
    }
    m_codeCommits.with([this](CodeCommits& commits) {
        ++commits.answered;
        if (commits.answered == commits.made) {
            m_codeVerified = true;
        }
    });
}

void LoginScene::onError(smssdk::SMSSDKActionType action, const std::string&) {
    if (action == smssdk::kCommitVerificationCode) {
        // counted, so that the answers after it are matched with their own commits
        m_codeCommits.with([](CodeCommits& commits) { ++commits.answered; });
    }
}
