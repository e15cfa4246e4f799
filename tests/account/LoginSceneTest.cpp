/*
 * Drives the login scene by taps, typed text and direct calls of its handlers, and checks panels,
 * fields, messages and the requests sent to the host. The SMS kit gets a provider from the test:
 * ScriptedSms answers at once, GatedSms holds a check until the test lets it go. A return in a
 * code field starts a check on another thread, and its result decides codeVerified(), which
 * registration and password reset need before they send anything. The static m_requesting blocks a
 * second request until the first is answered.
 */
#include <algorithm>

#include "AccountFixture.h"
#include "account/LoginScene.h"
#include "account/PhoneSignIn.h"
#include "cardgame/WumbleUpdateScene.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Sprite.h"
#include "engine/textures/SpriteFrame.h"
#include "engine/textures/TextureCache.h"
#include "engine/touch/TouchDispatcher.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/MenuItemFont.h"
#include "support/GatedSms.h"

namespace {

using accounttest::AccountTest;
using accounttest::url;

// Confirms every code but "000000".
class ScriptedSms : public smssdk::SmsProvider {
public:
    bool sendCode(const std::string&, const std::string&, const std::string&,
                  std::string& result) override {
        result = "sent";
        return true;
    }
    // Only the code decides; the phone is not looked at. Whether a confirmation belongs to the
    // phone now in the field is thus left to the scene.
    bool verifyCode(const std::string&, const std::string&, const std::string& code,
                    std::string& result) override {
        result = code;
        return code != "000000";
    }
};

class LoginSceneTest : public AccountTest {
protected:
    // The provider is shared by the whole kit and may be left from an earlier test, so it is set
    // again before the scene is created. Tests that need held answers replace it afterwards.
    void SetUp() override {
        AccountTest::SetUp();
        smssdk::SmsSdk::setProvider(std::make_shared<ScriptedSms>());
        m_scene = LoginScene::create();
        ASSERT_NE(nullptr, m_scene);
        m_director->runWithScene(m_scene);
        m_director->runFrames(1);
    }

    engine::TouchDispatcher* touches() { return m_director->getTouchDispatcher(); }
    // A tap on a press-feedback button: its click runs 0.05 s after the finger lifts.
    void tap(const engine::Node* node) {
        touches()->tapNode(node);
        // 0.1 s is past that delay, so the handler has run when tap() returns.
        m_director->advance(0.1);
    }
    // Registration and reset are reached from the sign-in panel, so every way passes through
    // loginPhone first. Meant to be called from the entry panel.
    void toPanel(LoginScene::Panel panel) {
        m_scene->loginPhone(nullptr);
        if (panel == LoginScene::RegisterPanel) {
            m_scene->toPhoneRegister(nullptr);
        } else if (panel == LoginScene::ResetPanel) {
            m_scene->toForgetPassword(nullptr);
        }
    }
    // The code confirmed by the kit for the registration panel's phone.
    void confirmCode(engine::EditBox* phone, engine::EditBox* code, const std::string& number) {
        // Serves the reset panel as well when given its fields. The return only starts the check,
        // and ScriptedSms confirms 123456; settle() waits until the result has reached the scene.
        phone->setText(number);
        code->setText("123456");
        m_scene->editBoxReturn(code);
        settle();
    }

    // the engine clock in frame-sized steps
    void run(double seconds) {
        // Steps of at most 0.25 s: 1.6 s runs as six full steps and one of 0.1 s. The tiny lower
        // bound keeps a rounding remainder from adding another step.
        for (double left = seconds; left > 1e-9; left -= 0.25) {
            m_director->advance(std::min(left, 0.25));
        }
    }

    LoginScene* m_scene = nullptr;
};

TEST_F(LoginSceneTest, PanelsSwitchAndTheBackButtonLeadsBack) {
    EXPECT_EQ(LoginScene::EntryPanel, m_scene->panel());
    EXPECT_FALSE(m_scene->backButton()->isVisible());
    m_scene->loginBack();  // nothing on the entry panel
    EXPECT_EQ(LoginScene::EntryPanel, m_scene->panel());

    tap(m_scene->entryButton(2));
    EXPECT_EQ(LoginScene::SignInPanel, m_scene->panel());
    EXPECT_TRUE(m_scene->backButton()->isVisible());
    EXPECT_FALSE(m_scene->panelLayer(LoginScene::EntryPanel)->isVisible());
    m_scene->loginPhoneField()->setText("13800138000");

    m_scene->toPhoneRegister(nullptr);
    EXPECT_EQ(LoginScene::RegisterPanel, m_scene->panel());
    EXPECT_FALSE(m_scene->panelLayer(LoginScene::SignInPanel)->isVisible());
    EXPECT_TRUE(m_scene->panelLayer(LoginScene::RegisterPanel)->isVisible());
    m_scene->registerCodeField()->setText("42");
    // Back goes one level up: from registration or reset to sign-in, and only from there to the
    // entry panel. Hence the two taps after the reset panel.
    tap(m_scene->backButton());
    EXPECT_EQ(LoginScene::SignInPanel, m_scene->panel());

    m_scene->toForgetPassword(nullptr);
    EXPECT_EQ(LoginScene::ResetPanel, m_scene->panel());
    tap(m_scene->backButton());
    tap(m_scene->backButton());
    EXPECT_EQ(LoginScene::EntryPanel, m_scene->panel());
    EXPECT_FALSE(m_scene->backButton()->isVisible());
    for (auto panel :
         {LoginScene::SignInPanel, LoginScene::RegisterPanel, LoginScene::ResetPanel}) {
        EXPECT_FALSE(m_scene->panelLayer(panel)->isVisible());
    }
    // what was typed stays
    EXPECT_EQ("13800138000", m_scene->loginPhoneField()->getText());
    EXPECT_EQ("42", m_scene->registerCodeField()->getText());
}

// The 13 characters for a phone are what the longest accepted form needs, such as 8613800138000 or
// 0019876543210. Codes stop at 6, passwords at 16, and only the passwords are masked.
TEST_F(LoginSceneTest, FieldsKeepTheirLimits) {
    struct Case {
        engine::EditBox* field;
        int maxLength;
        bool masked;
    } cases[] = {
        {m_scene->loginPhoneField(), 13, false},      {m_scene->loginPasswordField(), 16, true},
        {m_scene->registerPhoneField(), 13, false},   {m_scene->registerCodeField(), 6, false},
        {m_scene->registerPasswordField(), 16, true}, {m_scene->resetPhoneField(), 13, false},
        {m_scene->resetCodeField(), 6, false},        {m_scene->resetPasswordField(), 16, true},
    };
    for (const auto& c : cases) {
        ASSERT_NE(nullptr, c.field);
        EXPECT_EQ(c.maxLength, c.field->getMaxLength());
        EXPECT_EQ(c.masked, c.field->getInputFlag() == engine::EditBox::InputFlag::PASSWORD);
    }
    EXPECT_EQ(m_scene, dynamic_cast<LoginScene*>(m_scene->registerCodeField()->getDelegate()));
    EXPECT_EQ(nullptr, m_scene->loginPhoneField()->getDelegate());
}

// The plain text is a label shown in place of the field, so one of the two is visible at a time.
// The finger leaves the eye and lifts at (5, 5); if only a release over the eye counted, the
// password would stay readable.
TEST_F(LoginSceneTest, HoldingTheEyeShowsThePasswordUntilTheFingerLiftsAnywhere) {
    toPanel(LoginScene::SignInPanel);
    m_scene->loginPasswordField()->setText("s3cret");
    const engine::Vec2 eye = engine::TouchDispatcher::centreOf(m_scene->passwordEye());
    touches()->touchBegan(0, eye);
    EXPECT_TRUE(m_scene->revealLabel()->isVisible());
    EXPECT_EQ("s3cret", m_scene->revealLabel()->getString());
    EXPECT_FALSE(m_scene->loginPasswordField()->isVisible());
    touches()->touchMoved(0, engine::Vec2(5, 5));
    touches()->touchEnded(0, engine::Vec2(5, 5));
    EXPECT_FALSE(m_scene->revealLabel()->isVisible());
    EXPECT_TRUE(m_scene->loginPasswordField()->isVisible());
}

// The eye's listener must not swallow touches meant for other nodes. The message about empty
// fields proves that the button got its tap, the focus that the field got its own.
TEST_F(LoginSceneTest, TheEyesListenerLeavesButtonsAndFieldsTheirTouches) {
    toPanel(LoginScene::SignInPanel);
    tap(m_scene->actionButton(LoginScene::SignInPanel));
    EXPECT_EQ(std::vector<std::string>{"请输入账号密码"}, messages());

    touches()->tapNode(m_scene->loginPhoneField());
    EXPECT_EQ(m_scene->loginPhoneField(), engine::EditBox::getFocused());
    // The text has 12 characters and the limit is 13, so the x is dropped for what it is and not
    // for length.
    engine::EditBox::typeText("13800138000x");
    EXPECT_EQ("13800138000", m_scene->loginPhoneField()->getText());
}

// Accepted are 11 digits beginning with 1, alone or after two more digits, 86 or 00 in the cases
// here. The whole text has to match, so spaces, a plus sign or a line break at the end make it
// fail.
TEST_F(LoginSceneTest, PhoneNumbers) {
    struct Case {
        const char* text;
        bool phone;
    } cases[] = {
        {"13800138000", true},     {"8613800138000", true}, {"0019876543210", true},
        {"23800138000", false},    {"1380013800", false},   {"138 0013 8000", false},
        {"+8613800138000", false}, {"861380013800", false}, {"", false},
        {"13800138000\n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.phone, IsPhoneNumber(c.text)) << c.text;
    }
    // The kit gets the zone separately, so the two leading digits are taken off; a number without
    // them is unchanged.
    EXPECT_EQ("13800138000", smsPhoneNumber("8613800138000"));
    EXPECT_EQ("13800138000", smsPhoneNumber("13800138000"));
}

TEST_F(LoginSceneTest, ACodeRequestCountsDownOnTheEngineClock) {
    toPanel(LoginScene::RegisterPanel);
    m_scene->registerPhoneField()->setText("8613800138000");
    engine::MenuItemFont* item = m_scene->registerSendItem();
    EXPECT_EQ("发送验证码", item->getString());
    m_scene->registerSendVerificationCode(nullptr);
    // Falls into the running countdown and sends nothing, hence the single request below.
    m_scene->registerSendVerificationCode(nullptr);
    auto requests = smssdk::SmsSdk::requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(0, requests[0].codeType);
    EXPECT_EQ("13800138000", requests[0].phone);
    EXPECT_EQ("86", requests[0].zone);
    EXPECT_EQ("10084985", requests[0].templateCode);
    EXPECT_EQ(60, m_scene->registerCountdown());

    // With 1.5 s gone, 58.5 s are left, which the item shows as 58.
    run(1.5);
    EXPECT_EQ("重新发送(58)", item->getString());
    EXPECT_EQ((engine::Color3B{204, 204, 204}), item->getLabel()->getColor());
    EXPECT_EQ(58, m_scene->registerCountdown());
    // the other panel counts on its own
    m_scene->resetPhoneField()->setText("13900139000");
    m_scene->forgetPasswordSendVerificationCode(nullptr);
    requests = smssdk::SmsSdk::requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("10084986", requests[1].templateCode);

    run(57);
    // 58.5 s have passed, so the item is still locked. The next 1.6 s bring the total to 60.1 s
    // and free it.
    m_scene->registerSendVerificationCode(nullptr);
    EXPECT_EQ(2u, smssdk::SmsSdk::requests().size());
    run(1.6);
    EXPECT_EQ("重新发送", item->getString());
    EXPECT_EQ((engine::Color3B{255, 255, 255}), item->getLabel()->getColor());
    EXPECT_EQ(0, m_scene->registerCountdown());
    m_scene->registerSendVerificationCode(nullptr);
    EXPECT_EQ(3u, smssdk::SmsSdk::requests().size());

    m_scene->registerPhoneField()->setText("1234");
    // The third request began a new countdown. It has to run out first, or the press would be
    // ignored before the phone is checked.
    run(61);
    m_scene->registerSendVerificationCode(nullptr);
    EXPECT_EQ(std::vector<std::string>{"请输入合法手机号"}, messages());
}

// A commit belongs to a pair of phone and code, and the same pair is not sent again on a second
// return. A new code makes a new pair, and its refusal also takes back the earlier confirmation.
TEST_F(LoginSceneTest, ReturnInACodeFieldCommitsEachNewPairOnce) {
    toPanel(LoginScene::RegisterPanel);
    engine::EditBox* phone = m_scene->registerPhoneField();
    engine::EditBox* code = m_scene->registerCodeField();
    phone->setText("13800138000");
    code->setText("111111");
    m_scene->editBoxReturn(code);
    m_scene->editBoxReturn(code);
    settle();
    EXPECT_EQ(1u, smssdk::SmsSdk::requests().size());
    EXPECT_TRUE(m_scene->codeVerified());

    code->setText("000000");  // the kit turns it down
    m_scene->editBoxReturn(code);
    settle();
    EXPECT_FALSE(m_scene->codeVerified());
    ASSERT_EQ(2u, smssdk::SmsSdk::requests().size());
    EXPECT_EQ(smssdk::kCommitVerificationCode, smssdk::SmsSdk::requests()[1].action);
    EXPECT_EQ("000000", smssdk::SmsSdk::requests()[1].code);

    phone->setText("123");  // no phone number: nothing committed
    code->setText("222222");
    m_scene->editBoxReturn(code);
    m_scene->editBoxReturn(m_scene->loginPasswordField());
    settle();
    EXPECT_EQ(2u, smssdk::SmsSdk::requests().size());
}

// A confirmation must be matched with the pair that was sent last. GatedSms lets the test change
// the fields while a check is open and choose when its answer arrives, which a provider answering
// at once cannot show.
TEST_F(LoginSceneTest, AKitAnswerCountsOnlyForTheCommitItAnswers) {
    auto gated = std::make_shared<testsupport::GatedSms>("000000");
    smssdk::SmsSdk::setProvider(gated);
    toPanel(LoginScene::RegisterPanel);
    engine::EditBox* phone = m_scene->registerPhoneField();
    engine::EditBox* code = m_scene->registerCodeField();
    m_scene->registerPasswordField()->setText("pw");
    // Presses register and returns only the messages of that press: none when the request was
    // sent, the wrong-code text when no confirmation counts.
    auto registerNow = [&] {
        engine::MessageBox::clearShown();
        m_scene->phoneRegister(nullptr);
        return messages();
    };

    // the code for one phone is checked; the person types another phone meanwhile
    phone->setText("13800138000");
    code->setText("123456");
    m_scene->editBoxReturn(code);
    // Waits until the first check is inside the provider; otherwise the phone might change before
    // the check had begun.
    gated->awaitEntered(1);
    phone->setText("13900139000");
    m_scene->editBoxReturn(code);
    gated->answerOne();  // the first phone's answer: confirmed
    // The kit confirmed 13800138000, but 13900139000 was committed since, so the answer no longer
    // counts.
    EXPECT_FALSE(m_scene->codeVerified());
    EXPECT_EQ(std::vector<std::string>{"验证码错误"}, registerNow());
    gated->permitOne();  // the second phone's: confirmed
    smssdk::SmsSdk::waitIdle();
    EXPECT_TRUE(m_scene->codeVerified());

    // a wrong code after a right one: the right one's answer coming late confirms nothing
    code->setText("654321");
    m_scene->editBoxReturn(code);
    // The count runs on from the start: two checks above and this one make 3.
    gated->awaitEntered(3);
    code->setText("000000");
    m_scene->editBoxReturn(code);
    gated->answerOne();
    EXPECT_FALSE(m_scene->codeVerified());
    gated->permitOne();
    smssdk::SmsSdk::waitIdle();
    EXPECT_FALSE(m_scene->codeVerified());
    EXPECT_EQ(std::vector<std::string>{"验证码错误"}, registerNow());
    settle();
    EXPECT_TRUE(requestsTo("/user/auth/register.do").empty());

    // and the next right one counts again
    code->setText("111111");
    m_scene->editBoxReturn(code);
    gated->permitOne();
    smssdk::SmsSdk::waitIdle();
    EXPECT_TRUE(m_scene->codeVerified());
    EXPECT_TRUE(registerNow().empty());
    settle();
    EXPECT_EQ(1u, requestsTo("/user/auth/register.do").size());
}

// No code is confirmed while the table runs, so the first four rows fail the confirmation as well.
// That their own message appears shows that it is checked last.
TEST_F(LoginSceneTest, RegistrationAndResetChecksInOrder) {
    toPanel(LoginScene::RegisterPanel);
    struct Case {
        const char* phone;
        const char* code;
        const char* password;
        const char* message;
    } cases[] = {
        {"", "123456", "pw", "请输入手机号"},
        {"12345", "123456", "pw", "请输入合法手机号"},
        {"13800138000", "123456", "", "请输入密码"},
        {"13800138000", "", "pw", "请输入验证码"},
        {"13800138000", "123456", "pw", "验证码错误"},  // not confirmed yet
    };
    for (bool registering : {true, false}) {
        for (const auto& c : cases) {
            engine::MessageBox::clearShown();
            (registering ? m_scene->registerPhoneField() : m_scene->resetPhoneField())
                ->setText(c.phone);
            (registering ? m_scene->registerCodeField() : m_scene->resetCodeField())
                ->setText(c.code);
            (registering ? m_scene->registerPasswordField() : m_scene->resetPasswordField())
                ->setText(c.password);
            if (registering) {
                m_scene->phoneRegister(nullptr);
            } else {
                m_scene->forgetPassword(nullptr);
            }
            EXPECT_EQ(std::vector<std::string>{c.message}, messages()) << c.phone << c.code;
        }
    }
    // confirmed for one phone, sent for another
    confirmCode(m_scene->resetPhoneField(), m_scene->resetCodeField(), "13800138000");
    ASSERT_TRUE(m_scene->codeVerified());
    engine::MessageBox::clearShown();
    // codeVerified() is one state for both panels and was reached with 13800138000. The code
    // matches on both, only the phone differs, and that alone has to stop both requests.
    m_scene->registerPhoneField()->setText("13900139000");
    m_scene->registerCodeField()->setText("123456");
    m_scene->registerPasswordField()->setText("pw");
    m_scene->phoneRegister(nullptr);
    m_scene->resetPhoneField()->setText("13900139000");
    m_scene->resetPasswordField()->setText("pw");
    m_scene->forgetPassword(nullptr);
    EXPECT_EQ((std::vector<std::string>{"验证码错误", "验证码错误"}), messages());
    settle();
    EXPECT_TRUE(m_host->requests().empty());
}

// A refusal without a code gets the unknown-error text. A code that registration has no text for,
// an answer without success and a body that is no JSON all show nothing.
TEST_F(LoginSceneTest, RegistrationAnswers) {
    toPanel(LoginScene::RegisterPanel);
    confirmCode(m_scene->registerPhoneField(), m_scene->registerCodeField(), "8613800138000");
    m_scene->registerPasswordField()->setText("pa&ss=1");
    struct Case {
        const char* body;
        std::vector<std::string> shown;
    } cases[] = {
        {R"({"success":true,"data":{"userId":"u"}})", {"注册成功"}},
        {R"({"success":false,"code":"USER_ALREADY_EXIST"})", {"手机号已注册"}},
        {R"({"success":false})", {"未知错误"}},
        {R"({"success":false,"code":"USER_NOT_FOUND"})", {}},
        {R"({"data":1})", {}},
        {"<html>", {}},
    };
    for (const auto& c : cases) {
        engine::MessageBox::clearShown();
        m_host->setDefaultAnswer({true, c.body});
        // Without the hold the first answer might arrive before the second press, which would then
        // be a proper new request.
        m_host->holdReplies(true);
        m_scene->phoneRegister(nullptr);
        m_scene->phoneRegister(nullptr);  // in flight: nothing
        m_host->releaseReplies();
        m_host->holdReplies(false);
        settle();
        // The flag must be free after every kind of answer, unreadable ones included; if it stayed
        // set, the next case would send nothing.
        EXPECT_FALSE(LoginScene::m_requesting.load());
        EXPECT_EQ(c.shown, messages()) << c.body;
    }
    const auto sent = requestsTo("/user/auth/register.do");
    // One request per case: the second press of each case added none, and one confirmed code
    // served them all.
    ASSERT_EQ(std::size(cases), sent.size());
    const std::string& body = sent[0].body;
    // The service gets the number as typed, with its 86, in several fields; only the kit gets it
    // shortened.
    for (const char* field : {"authCode=8613800138000", "authType=mobile", "userType=GAME_USER",
                              "loginName=8613800138000", "userMobile=8613800138000",
                              "userName=8613800138000", "userSex=2"}) {
        EXPECT_NE(std::string::npos, body.find(field)) << field;
    }
    // the password reaches the service and no log line
    EXPECT_NE(std::string::npos, body.find("authCredential="));
    for (const std::string& line : engine::LogBuffer::lines()) {
        EXPECT_EQ(std::string::npos, line.find("pa&ss=1")) << line;
    }
    // failRequest counts from 1, so the size plus one is the request about to be sent. A failed
    // registration shows no message, unlike a failed sign-in.
    m_host->failRequest(static_cast<int>(m_host->requests().size()) + 1, "down");
    engine::MessageBox::clearShown();
    m_scene->phoneRegister(nullptr);
    settle();
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(LoginScene::m_requesting.load());
}

TEST_F(LoginSceneTest, ResetAnswers) {
    toPanel(LoginScene::ResetPanel);
    confirmCode(m_scene->resetPhoneField(), m_scene->resetCodeField(), "13800138000");
    m_scene->resetPasswordField()->setText("newpw");
    struct Case {
        const char* body;
        std::vector<std::string> shown;
    } cases[] = {
        {R"({"success":true})", {"修改密码成功"}},
        {R"({"success":false})", {"未知错误"}},
        {R"({"success":false,"code":"USER_NOT_FOUND"})", {}},
    };
    for (const auto& c : cases) {
        engine::MessageBox::clearShown();
        m_host->setDefaultAnswer({true, c.body});
        m_scene->forgetPassword(nullptr);
        settle();
        EXPECT_EQ(c.shown, messages()) << c.body;
    }
    const auto sent = requestsTo("/game/user/updatePwd.do");
    ASSERT_EQ(3u, sent.size());
    EXPECT_NE(std::string::npos, sent[0].body.find("userMobile=13800138000"));
    EXPECT_NE(std::string::npos, sent[0].body.find("userPwd="));
}

// Only registration tells the user the number is already registered.
TEST_F(LoginSceneTest, AResetAnsweredWithATakenNumberTellsNothing) {
    toPanel(LoginScene::ResetPanel);
    confirmCode(m_scene->resetPhoneField(), m_scene->resetCodeField(), "13800138000");
    m_scene->resetPasswordField()->setText("newpw");
    m_host->setDefaultAnswer({true, R"({"success":false,"code":"USER_ALREADY_EXIST"})"});
    m_scene->forgetPassword(nullptr);
    settle();
    // The request went out, so the silence belongs to the answer and not to a press that was
    // blocked.
    EXPECT_EQ(1u, requestsTo("/game/user/updatePwd.do").size());
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(LoginScene::m_requesting.load());
}

TEST_F(LoginSceneTest, PhoneSignIn) {
    toPanel(LoginScene::SignInPanel);
    m_scene->loginPhoneField()->setText("13800138000");
    m_scene->login(nullptr);
    EXPECT_EQ(std::vector<std::string>{"请输入密码"}, messages());
    engine::MessageBox::clearShown();

    m_scene->loginPasswordField()->setText("pw");
    m_host->failRequest(1, "no route");
    m_host->holdReplies(true);
    m_scene->login(nullptr);
    m_scene->login(nullptr);  // in flight: nothing
    EXPECT_EQ(1u, m_host->requests().size());
    m_host->releaseReplies();
    m_host->holdReplies(false);
    settle();
    EXPECT_EQ(std::vector<std::string>{"网络异常"}, messages());

    m_host->answerRequest(url("/user/jwt/access.do"), {true, signInAnswer("u-9", "null", "tok-9")});
    // This press gets through only because the failure before it cleared m_requesting.
    m_scene->login(nullptr);
    settle();
    const auto sent = requestsTo("/user/jwt/access.do");
    ASSERT_EQ(2u, sent.size());
    EXPECT_NE(std::string::npos, sent[1].body.find("userMobile=13800138000"));
    EXPECT_EQ("u-9", DataTableUser::instance()->getActivation().userId);
    EXPECT_EQ(DataUserInfo::Phone, DataTableUser::instance()->getActivation().loginType);
    EXPECT_EQ("tok-9", Http::token.get());
    EXPECT_FALSE(LoginScene::m_requesting.load());
}

// After one second x must have changed, by no more than 10.5, and y must not have moved.
TEST_F(LoginSceneTest, CloudsDrift) {
    const engine::Vec2 left = m_scene->cloud(true)->getPosition();
    m_director->advance(1);
    EXPECT_NE(left.x, m_scene->cloud(true)->getPositionX());
    EXPECT_FLOAT_EQ(left.y, m_scene->cloud(true)->getPositionY());
    EXPECT_LE(std::abs(m_scene->cloud(true)->getPositionX() - left.x), 10.5f);
}

}  // namespace

namespace {

TEST_F(AccountTest, AKitAnswerAfterTheSceneIsGoneReachesNobody) {
    auto held = std::make_shared<testsupport::GatedSms>();
    smssdk::SmsSdk::setProvider(held);
    LoginScene* scene = LoginScene::create();
    m_director->runWithScene(scene);
    m_director->runFrames(1);
    scene->registerPhoneField()->setText("13800138000");
    scene->registerCodeField()->setText("123456");
    scene->editBoxReturn(scene->registerCodeField());
    held->awaitEntered(1);
    // The check is open while its scene is destroyed. When the gate opens, the answer must find
    // nobody to call instead of reaching the deleted scene.
    m_director->replaceScene(engine::Scene::create());
    m_director->runFrames(2);  // the login scene is destroyed
    held->open();
    smssdk::SmsSdk::waitIdle();
    EXPECT_EQ(1u, smssdk::SmsSdk::requests().size());
}

// The sheets of the scenes a sign-in opens are decoded on the texture cache's loading thread
// while the form shows: building the scene decodes none of them, and they reach the cache only
// through the work handed back to the main thread.
TEST_F(AccountTest, TheLoginSceneHasTheCardGamesSheetsDecodedOffTheMainThread) {
    auto* textures = engine::TextureCache::getInstance();
    const std::vector<std::string> sheets = {WumbleUpdateScene::kSheetTexture,
                                             WumbleUpdateScene::kGameSheetTexture};
    for (const auto& sheet : sheets) {
        // A sheet left in the cache by earlier work would make the checks for null below fail.
        textures->removeTextureForKey(sheet);
    }
    LoginScene* scene = LoginScene::create();
    ASSERT_NE(nullptr, scene);
    m_director->runWithScene(scene);
    for (const auto& sheet : sheets) {
        EXPECT_EQ(nullptr, textures->getTextureForKey(sheet)) << sheet;
    }
    // The decoding is over after this, yet the cache is still without the sheets: putting them in
    // is queued for the main thread.
    textures->waitForAsyncDecodes();
    for (const auto& sheet : sheets) {
        EXPECT_EQ(nullptr, textures->getTextureForKey(sheet)) << sheet;
    }
    // Runs that queue by hand, so the step that fills the cache stands alone between the two
    // checks.
    m_director->getScheduler()->runMainThreadFunctions();
    for (const auto& sheet : sheets) {
        EXPECT_NE(nullptr, textures->getTextureForKey(sheet)) << sheet;
    }
}

}  // namespace
