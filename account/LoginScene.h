// Main thread only, except loginCallBack, getUserResultHandler, onComplete and onError,
// which run on answer and kit threads and hand scene work to the main thread.
#pragma once

#include <atomic>
#include <string>

#include "account/PasswordEye.h"
#include "account/PhoneSignIn.h"
#include "app/BaseScene.h"
#include "engine/ui/EditBoxDelegate.h"
#include "kits/ShareSdk.h"
#include "kits/SmsSdk.h"
#include "store/DataUserInfo.h"

namespace engine {
class Button;
class EditBox;
class Label;
class Layer;
class MenuItemFont;
class Ref;
class Sprite;
}  // namespace engine

// The first scene of a user who is not signed in: WeChat, Sina Weibo or a phone number,
// whose way leads to the sign-in, registration and password reset panels. The phone way's
// requests, codes and countdowns are its PhoneSignIn's; the scene builds the panels and
// hands their texts over.
class LoginScene : public BaseScene, public smssdk::SMSSDKHandler, public engine::EditBoxDelegate {
public:
    enum Panel : int { EntryPanel = 0, SignInPanel = 1, RegisterPanel = 2, ResetPanel = 3 };

    static constexpr int kPhoneLength = 13;
    static constexpr int kCodeLength = 6;
    static constexpr int kPasswordLength = 16;

    static LoginScene* create();
    static LoginScene* CreateScene();
    // Somebody is signed in: the user table's signed-in row carries a user id.
    static bool isLogined();

    // Any thread: a sign-in answer of the web service. Stores the user, makes its token the
    // request token and leaves for the card game; or tells the user why not. The login type
    // is the request's own; without one it is m_loginType's.
    static void loginCallBack(const std::string& answer);
    static void loginCallBack(const std::string& answer, DataUserInfo::LoginType loginType);
    // Kit thread: the sign-in kit's answer to getUserInfo.
    static void getUserResultHandler(int requestId, sharesdk::C2DXResponseState state,
                                     sharesdk::C2DXPlatType platform,
                                     const sharesdk::Fields& userInfo);

    ~LoginScene() override;
    bool init() override;
    void update(float dt) override;

    // panel switching
    void loginPhone(engine::Ref* sender);
    void toPhoneRegister(engine::Ref* sender);
    void toForgetPassword(engine::Ref* sender);
    void loginBack();

    // WeChat and Sina Weibo
    void loginWechat(engine::Ref* sender);
    void loginSina(engine::Ref* sender);

    // the phone way, handed to the phone sign-in
    void login(engine::Ref* sender);
    void phoneRegister(engine::Ref* sender);
    void forgetPassword(engine::Ref* sender);
    void registerSendVerificationCode(engine::Ref* sender);
    void forgetPasswordSendVerificationCode(engine::Ref* sender);
    void editBoxReturn(engine::EditBox* field) override;

    // SMS kit thread
    void onComplete(smssdk::SMSSDKActionType action, const std::string& result) override;
    void onError(smssdk::SMSSDKActionType action, const std::string& result) override;

    // For tests.
    int panel() const { return m_panel; }
    engine::Button* backButton() const { return m_backButton; }
    engine::Layer* panelLayer(Panel panel) const;
    engine::EditBox* loginPhoneField() const { return m_loginPhoneField; }
    engine::EditBox* loginPasswordField() const { return m_loginPasswordField; }
    engine::EditBox* registerPhoneField() const { return m_registerPhoneField; }
    engine::EditBox* registerCodeField() const { return m_registerCodeField; }
    engine::EditBox* registerPasswordField() const { return m_registerPasswordField; }
    engine::EditBox* resetPhoneField() const { return m_resetPhoneField; }
    engine::EditBox* resetCodeField() const { return m_resetCodeField; }
    engine::EditBox* resetPasswordField() const { return m_resetPasswordField; }
    engine::MenuItemFont* registerSendItem() const { return m_registerSendItem; }
    engine::Sprite* passwordEye() const { return m_eye.sprite(); }
    engine::Label* revealLabel() const { return m_eye.revealLabel(); }
    engine::Sprite* cloud(bool left) const { return left ? m_cloudLeft : m_cloudRight; }
    int registerCountdown() const { return m_phoneSignIn.countdown(PhoneSignIn::Form::Register); }
    int resetCountdown() const { return m_phoneSignIn.countdown(PhoneSignIn::Form::Reset); }
    bool codeVerified() const { return m_phoneSignIn.codeVerified(); }
    // What the panel's action button runs ("登陆", "注册", "确认修改").
    engine::Button* actionButton(Panel panel) const;
    engine::Button* entryButton(int index) const { return m_entryButtons[index]; }

    // a phone, registration or reset request is in flight: LoginCompletion::sm_requesting
    static std::atomic<bool>& m_requesting;
    // how the user last started signing in (DataUserInfo::LoginType):
    // LoginCompletion::sm_loginType
    static std::atomic<int>& m_loginType;

protected:
    LoginScene() = default;

private:
    void buildBackdrop();
    void buildEntry();
    void buildPanel(Panel panel);
    void addActionButton(engine::Layer* layer, Panel panel, float borderHeight,
                         const char* caption);
    void showPanel(Panel panel);
    void sendConfirmedPhoneRequest(Panel panel);

    // the codes, countdowns and requests of the phone way; its countdowns run on the scene
    PhoneSignIn m_phoneSignIn{*this};
    engine::MenuItemFont* m_registerSendItem = nullptr;
    engine::MenuItemFont* m_resetSendItem = nullptr;
    engine::Layer* m_entryLayer = nullptr;
    engine::Layer* m_loginLayer = nullptr;
    engine::Layer* m_registerLayer = nullptr;
    engine::Layer* m_resetLayer = nullptr;
    engine::Button* m_backButton = nullptr;
    engine::EditBox* m_loginPhoneField = nullptr;
    engine::EditBox* m_loginPasswordField = nullptr;
    engine::EditBox* m_registerPhoneField = nullptr;
    engine::EditBox* m_registerCodeField = nullptr;
    engine::EditBox* m_registerPasswordField = nullptr;
    engine::EditBox* m_resetPhoneField = nullptr;
    engine::EditBox* m_resetCodeField = nullptr;
    engine::EditBox* m_resetPasswordField = nullptr;
    int m_panel = EntryPanel;
    engine::Sprite* m_cloudLeft = nullptr;
    engine::Sprite* m_cloudRight = nullptr;

    // shows the sign-in panel's password while held
    PasswordEye m_eye;
    engine::Button* m_actionButtons[4] = {};
    engine::Button* m_entryButtons[3] = {};
    bool m_handlerSet = false;

    // the drift of every login scene of the process
    static float sm_cloudAngle;
    static bool sm_cloudRestKnown;
    static engine::Vec2 sm_cloudLeftRest;
    static engine::Vec2 sm_cloudRightRest;
};
