#include "account/LoginScene.h"

#include <cmath>

#include "account/LoginCompletion.h"
#include "app/TexturePackerLogin.h"
#include "engine/core/Director.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Sprite.h"
#include "engine/touch/TouchListener.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "store/DataTableUser.h"

std::atomic<bool>& LoginScene::m_requesting = LoginCompletion::sm_requesting;
std::atomic<int>& LoginScene::m_loginType = LoginCompletion::sm_loginType;
float LoginScene::sm_cloudAngle = 0;
bool LoginScene::sm_cloudRestKnown = false;
engine::Vec2 LoginScene::sm_cloudLeftRest;
engine::Vec2 LoginScene::sm_cloudRightRest;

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
    m_phoneSignIn.reset();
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
    m_phoneSignIn.signIn(m_loginPhoneField->getText(), m_loginPasswordField->getText());
}

void LoginScene::phoneRegister(engine::Ref*) {
    sendConfirmedPhoneRequest(RegisterPanel);
}

void LoginScene::forgetPassword(engine::Ref*) {
    sendConfirmedPhoneRequest(ResetPanel);
}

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

void LoginScene::editBoxReturn(engine::EditBox* field) {
    std::string phone;
    if (field == m_registerCodeField) {
        phone = m_registerPhoneField->getText();
    } else if (field == m_resetCodeField) {
        phone = m_resetPhoneField->getText();
    }
    m_phoneSignIn.commitCode(phone, field->getText());
}

void LoginScene::onComplete(smssdk::SMSSDKActionType action, const std::string&) {
    m_phoneSignIn.onComplete(action);
}

void LoginScene::onError(smssdk::SMSSDKActionType action, const std::string&) {
    m_phoneSignIn.onError(action);
}
