/*
 * Checks what follows a sign-in answer: the user row, Http::token, the messages shown and the next
 * scene. Some tests hand an answer text straight to LoginScene::loginCallBack; others tap a
 * platform, approve or refuse the pending share kit request and let the scripted host answer the
 * service call that follows. Work that ends later, such as the scene change or a head picture, is
 * let finish with settle() before it is checked. LoginScene::m_requesting and m_loginType are
 * static, so the fixture sets them before each test.
 */
#include <algorithm>
#include <thread>

#include "AccountFixture.h"
#include "account/DialogPersonalCenterLayer.h"
#include "account/LoginCompletion.h"
#include "account/LoginScene.h"
#include "account/SignInAnswer.h"
#include "app/TexturePackerDialog.h"
#include "cardgame/WumbleUpdateScene.h"
#include "engine/touch/TouchDispatcher.h"
#include "engine/ui/Button.h"
#include "service/Envelope.h"

namespace {

using accounttest::AccountTest;
using accounttest::kBase;
using accounttest::url;

class LoginCompletionTest : public AccountTest {
protected:
    // The two statics outlive any scene, so a value left by an earlier test would leak into this
    // one. A failed ASSERT here keeps the test body from running with a null scene.
    void SetUp() override {
        AccountTest::SetUp();
        LoginScene::m_requesting = false;
        LoginScene::m_loginType = DataUserInfo::Phone;
        m_scene = LoginScene::create();
        ASSERT_NE(nullptr, m_scene);
        m_director->runWithScene(m_scene);
        m_director->runFrames(1);
    }
    // Not owned here. A completed sign-in replaces the running scene, so tests stop using this
    // pointer after the settle() that follows one.
    LoginScene* m_scene = nullptr;
};

// The two account codes share one text, and a msg in the answer does not replace it. Another code
// shows the msg, or nothing without one; no code gives the unknown-error text. A success lacking
// the user or the token counts as refused too.
TEST_F(LoginCompletionTest, RefusedAnswersTellTheUserWhy) {
    struct Case {
        const char* answer;
        std::vector<std::string> shown;
    } cases[] = {
        {R"({"success":false,"code":"USER_NOT_FOUND","msg":"x"})", {"账号或密码错误"}},
        {R"({"success":false,"code":"USER_ERROR_PASSWORD"})", {"账号或密码错误"}},
        {R"({"success":false,"code":"LOCKED","msg":"账号已锁定"})", {"账号已锁定"}},
        {R"({"success":false,"code":"LOCKED"})", {}},
        {R"({"success":false})", {"未知错误"}},
        {R"({"success":true,"data":{"token":"t"}})", {"未知错误"}},
        {R"({"success":true,"data":{"user":{"userId":"u"}},"code":"X","msg":"m"})", {"m"}},
        {"not json", {}},
        {"[1,2]", {}},
    };
    for (const auto& c : cases) {
        engine::MessageBox::clearShown();
        LoginScene::loginCallBack(c.answer);
        EXPECT_EQ(c.shown, messages()) << c.answer;
    }
    settle();
    EXPECT_FALSE(LoginScene::isLogined());
    EXPECT_EQ(m_scene, m_director->getRunningScene());
}

// The one-argument loginCallBack takes the login type from m_loginType, here SinaWeibo, and the
// row must carry it.
TEST_F(LoginCompletionTest, ASignInStoresTheUserSetsTheTokenAndOpensTheUpdateScene) {
    LoginScene::m_loginType = DataUserInfo::SinaWeibo;
    // The second argument is raw JSON: null stands for no picture, while a path has to bring its
    // own quotes.
    LoginScene::loginCallBack(signInAnswer("u-1", "null", "tok-a"));
    // Read before settle(): the row and the token are in place when loginCallBack returns. Only
    // the scene is checked after it.
    const DataUserInfo user = DataTableUser::instance()->getActivation();
    EXPECT_EQ("u-1", user.userId);
    EXPECT_EQ("Ann", user.userName);
    EXPECT_EQ("13800138000", user.loginName);
    EXPECT_EQ("", user.userBirthday);
    EXPECT_EQ(0u, user.userSex);
    EXPECT_EQ("", user.headImg);
    EXPECT_EQ("tok-a", user.token);
    EXPECT_EQ(DataUserInfo::SinaWeibo, user.loginType);
    EXPECT_EQ("tok-a", Http::token.get());
    EXPECT_TRUE(m_host->downloads().empty());
    settle();
    EXPECT_NE(nullptr, dynamic_cast<WumbleUpdateScene*>(m_director->getRunningScene()));

    // the same user again: one row, updated
    LoginScene::loginCallBack(signInAnswer("u-1", "null", "tok-b"));
    EXPECT_EQ(1u, DataTableUser::instance()->list().size());
    EXPECT_EQ("tok-b", DataTableUser::instance()->getActivation().token);
}

// A slow picture must not undo a later sign-in. u-phone completes first with its download held,
// u-kit second, so u-kit has to stay active when the picture of u-phone arrives at last.
TEST_F(LoginCompletionTest, TheLastCompletedSignInIsTheOneSignedIn) {
    const std::string head = std::string(kBase) + "/files/heads/face.png";
    m_host->serveFile(head, "png bytes");
    m_host->holdReplies(true);
    // a phone sign-in whose head picture is still on its way, then a kit's answer
    LoginScene::loginCallBack(signInAnswer("u-phone", R"("files/heads/face.png")", "tok-p"),
                              DataUserInfo::Phone);
    LoginScene::loginCallBack(signInAnswer("u-kit", "null", "tok-k"), DataUserInfo::SinaWeibo);
    EXPECT_EQ("u-kit", DataTableUser::instance()->getActivation().userId);
    m_host->releaseReplies();
    m_host->holdReplies(false);
    settle();
    // the earlier user's picture lands in its own row and signs nobody in or out
    const DataUserInfo signedIn = DataTableUser::instance()->getActivation();
    EXPECT_EQ("u-kit", signedIn.userId);
    EXPECT_EQ(DataUserInfo::SinaWeibo, signedIn.loginType);
    EXPECT_EQ("tok-k", Http::token.get());
    const DataUserInfo earlier = DataTableUser::instance()->find("u-phone");
    EXPECT_FALSE(earlier.activation);
    EXPECT_FALSE(earlier.headImg.empty());
    EXPECT_EQ(2u, DataTableUser::instance()->list().size());

    // and back to the first: still one row each, one of them signed in
    LoginScene::loginCallBack(signInAnswer("u-phone", "null", "tok-p2"), DataUserInfo::Phone);
    settle();
    EXPECT_EQ("u-phone", DataTableUser::instance()->getActivation().userId);
    EXPECT_FALSE(DataTableUser::instance()->find("u-kit").activation);
    EXPECT_TRUE(LoginScene::isLogined());
}

// Either thread may finish last, so both users are accepted, but the active row and Http::token
// must belong to the same one: a-3 active with tok-b-3 would be a failure.
TEST_F(LoginCompletionTest, SignInsCompletingAtOnceLeaveOneUserSignedIn) {
    for (int round = 0; round < 8; ++round) {
        const std::string a = "a-" + std::to_string(round);
        const std::string b = "b-" + std::to_string(round);
        // The lambdas capture a and b by reference, which holds because both threads are joined
        // before the round ends.
        std::thread first([&] { LoginScene::loginCallBack(signInAnswer(a, "null", "tok-" + a)); });
        std::thread second([&] { LoginScene::loginCallBack(signInAnswer(b, "null", "tok-" + b)); });
        first.join();
        second.join();
        const DataUserInfo user = DataTableUser::instance()->getActivation();
        ASSERT_TRUE(user.userId == a || user.userId == b) << "round " << round;
        // the token set last is the signed-in user's
        EXPECT_EQ("tok-" + user.userId, Http::token.get());
    }
    settle();
}

// A relative path gets the base address and a slash in front, and a full address stays as it is.
// The ending is matched with its case: a.png is fetched, a.PNG and a.gif are not. A name without
// an ending, such as face, is fetched as well.
TEST_F(LoginCompletionTest, HeadPictureAddresses) {
    struct Case {
        const char* headImg;
        std::string fetched;  // empty: none
    } cases[] = {
        {"files/heads/a.gif", ""},
        {"files/heads/a.PNG", ""},
        {"files/heads/a.png", std::string(kBase) + "/files/heads/a.png"},
        {"files/heads/a.jpeg", std::string(kBase) + "/files/heads/a.jpeg"},
        {"files/heads/face", std::string(kBase) + "/files/heads/face"},
        {"https://cdn.test/h.jpg", "https://cdn.test/h.jpg"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.fetched, headImageUrl(c.headImg, kBase)) << c.headImg;
    }
}

// No file is served at this address, so the released download ends in failure. The sign-in must
// survive that: the row stays active with an empty headImg, and the failure is found in the log.
TEST_F(LoginCompletionTest, TheRowIsStoredBeforeTheHeadPictureAndAFailedPictureLeavesIt) {
    const std::string head = std::string(kBase) + "/files/heads/face.png";
    m_host->holdReplies(true);
    LoginScene::loginCallBack(signInAnswer("u-2", R"("files/heads/face.png")"));
    // the download has only just left: the row is there already
    EXPECT_EQ("u-2", DataTableUser::instance()->find("u-2").userId);
    ASSERT_EQ(1u, m_host->downloads().size());
    EXPECT_EQ(head, m_host->downloads()[0].url);
    m_host->releaseReplies();
    m_host->holdReplies(false);
    settle();
    const DataUserInfo user = DataTableUser::instance()->getActivation();
    EXPECT_EQ("u-2", user.userId);  // still signed in at the next start
    EXPECT_EQ("", user.headImg);
    const auto& lines = engine::LogBuffer::lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("head picture was not downloaded") != std::string::npos;
    }));
}

TEST_F(LoginCompletionTest, TheHeadPictureLeavesOnlyOnceTheRowIsStored) {
    // the host sees the download start: the user must be in the table by then, as its
    // answer may come at once
    bool rowWhenAsked = false;
    int asked = 0;
    m_host->setMethod(host::kAndroidClass, "httpDownload",
                      "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                      [&](const std::vector<std::string>& arguments) {
                          ++asked;
                          rowWhenAsked = DataTableUser::instance()->find("u-5").userId == "u-5";
                          // The final answer is fired from inside the start call, before
                          // httpDownload has returned. A row stored only after that call would be
                          // missing here.
                          m_host->fire(host::natives::kHttpDownloadFinal,
                                       {arguments.at(0), std::string("refused")});
                          return host::CallResult{true, false, ""};
                      });
    LoginScene::loginCallBack(signInAnswer("u-5", R"("files/heads/face.png")"));
    settle();
    EXPECT_EQ(1, asked);
    EXPECT_TRUE(rowWhenAsked);
    EXPECT_EQ("u-5", DataTableUser::instance()->getActivation().userId);
}

// headImg holds the id of a record in DataTableFile, and the record keeps the picture's address in
// sourceUrl. That is how u-4, with the same picture, can take over the id of u-3.
TEST_F(LoginCompletionTest, ADownloadedHeadPictureGoesIntoTheRow) {
    const std::string head = std::string(kBase) + "/files/heads/face.png";
    m_host->serveFile(head, "png bytes");
    LoginScene::loginCallBack(signInAnswer("u-3", R"("files/heads/face.png")"));
    settle();
    const DataUserInfo user = DataTableUser::instance()->find("u-3");
    ASSERT_FALSE(user.headImg.empty());
    EXPECT_EQ(head, DataTableFile::instance()->find(user.headImg).sourceUrl);

    // recorded already: no second download, the record's id at once
    LoginScene::loginCallBack(signInAnswer("u-4", R"("files/heads/face.png")"));
    EXPECT_EQ(user.headImg, DataTableUser::instance()->find("u-4").headImg);
    settle();
    EXPECT_EQ(1u, m_host->downloads().size());
}

// The service text takes openid from the first group and the rest from the second, where userIcon
// becomes headimgurl and unionID becomes unionid. The quote inside openid is there to prove that
// values are escaped.
sharesdk::Identity weChatIdentity() {
    return {{{"openid", "open\"1"}, {"nickname", "Wei"}},
            {{"userID", "wx-1"},
             {"token", "kit-token"},
             {"userIcon", "http://h/i.png"},
             {"unionID", "union-1"}}};
}

TEST_F(LoginCompletionTest, WeChatSignsInThroughTheKitAndTheService) {
    sharesdk::ShareSdk::approve(sharesdk::ShareSdk::getUserInfo(sharesdk::kWeChat, nullptr),
                                weChatIdentity());  // an old authorisation, cancelled first
    m_host->answerRequest(url("/user/auth/weixin/access.do"),
                          {true, signInAnswer("wx-user", "null", "tok-w")});
    m_scene->loginWechat(nullptr);
    EXPECT_EQ(DataUserInfo::WeChat, LoginScene::m_loginType.load());
    auto calls = sharesdk::ShareSdk::calls();
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "cancelAuthorize 22"));
    auto pending = sharesdk::ShareSdk::pending();
    ASSERT_EQ(1u, pending.size());
    EXPECT_EQ(sharesdk::kWeChat, pending[0].platform);
    ASSERT_TRUE(sharesdk::ShareSdk::approve(pending[0].requestId, weChatIdentity()));
    settle();

    const auto sent = requestsTo("/user/auth/weixin/access.do");
    ASSERT_EQ(1u, sent.size());
    // read as the service reads the form
    service::ServiceRequest form;
    form.addFields(sent[0].body);
    EXPECT_EQ("GAME_USER", form.field("userType"));
    // The whole text is compared, order and spaces included. The identity has no refresh token and
    // no expiry, so these appear as an empty string and 0, and the quote in openid arrives with a
    // backslash before it.
    EXPECT_EQ(R"({"openid": "open\"1", "token": "kit-token", )"
              R"("refresh_token": "", "expiresIn": "0", )"
              R"("headimgurl": "http://h/i.png", "unionid": "union-1"})",
              form.field("data"))
        << sent[0].body;
    EXPECT_EQ(DataUserInfo::WeChat, DataTableUser::instance()->getActivation().loginType);
    EXPECT_NE(nullptr, dynamic_cast<WumbleUpdateScene*>(m_director->getRunningScene()));
}

// m_loginType has room for one platform only, and two sign-ins are open here. Each answer must
// therefore carry the type of its own request, or the WeChat user could be stored with the type of
// the last tap.
TEST_F(LoginCompletionTest, BothPlatformsTappedEachUserKeepsItsOwnLoginType) {
    m_host->answerRequest(url("/user/auth/weixin/access.do"),
                          {true, signInAnswer("wx-user", "null", "tok-w")});
    m_host->answerRequest(url("/user/auth/weibo/access.do"),
                          {true, signInAnswer("wb-user", "null", "tok-b")});
    m_scene->loginWechat(nullptr);
    m_scene->loginSina(nullptr);  // before WeChat answered
    auto pending = sharesdk::ShareSdk::pending();
    ASSERT_EQ(2u, pending.size());
    const auto requestOf = [&](sharesdk::C2DXPlatType platform) {
        return std::find_if(pending.begin(), pending.end(),
                            [&](const auto& p) { return p.platform == platform; })
            ->requestId;
    };
    // Weibo answers first, WeChat last: the WeChat user is the one signed in
    ASSERT_TRUE(sharesdk::ShareSdk::approve(requestOf(sharesdk::kSinaWeibo),
                                            {{}, {{"userID", "wb-1"}, {"token", "t"}}}));
    // Completes the Weibo sign-in before WeChat is approved, which fixes who comes last.
    settle();
    ASSERT_TRUE(sharesdk::ShareSdk::approve(requestOf(sharesdk::kWeChat), weChatIdentity()));
    settle();
    EXPECT_EQ(DataUserInfo::SinaWeibo, DataTableUser::instance()->find("wb-user").loginType);
    const DataUserInfo user = DataTableUser::instance()->getActivation();
    EXPECT_EQ("wx-user", user.userId);
    EXPECT_EQ(DataUserInfo::WeChat, user.loginType);

    // the WeChat user's sign-out lets go of the WeChat authorisation
    TexturePacker::Dialog::addSpriteFramesToCache();
    auto* dialog = DialogPersonalCenterLayer::create();
    ASSERT_NE(nullptr, dialog);
    m_director->getRunningScene()->addChild(dialog);
    dialog->show();
    m_director->advance(0.3);
    // Drops the cancel recorded by the WeChat tap, so that the list below holds only what the
    // sign-out did.
    sharesdk::ShareSdk::clearRecords();
    m_director->getTouchDispatcher()->tapNode(dialog->signOutRow());
    m_director->advance(0.1);
    EXPECT_EQ(std::vector<std::string>{"cancelAuthorize 22"}, sharesdk::ShareSdk::calls());
    EXPECT_FALSE(LoginScene::isLogined());
    settle();
}

TEST_F(LoginCompletionTest, WeiboDataTextIsBuiltFromTheAuthorisation) {
    const sharesdk::Fields auth{{"userID", "wb-9"},
                                {"token", "t\\9"},
                                {"userName", "微博"},
                                {"userGender", "f"},
                                {"userIcon", "i.png"}};
    EXPECT_EQ(R"({"userID": "wb-9", "token": "t\\9", "userName": "微博", "userGender": "f", )"
              R"("userIcon": "i.png"})",
              LoginCompletion::externalData(sharesdk::kSinaWeibo, "{}", auth));
    // The second argument is JSON text whose \q is no valid escape, and the result is empty
    // although the Weibo fields above all come from the authorisation.
    EXPECT_EQ("", LoginCompletion::externalData(sharesdk::kSinaWeibo, "{\"a\":\"\\q\"}", auth));
}

// m_requesting marks a phone request in progress. While it is set, a tap must not reach the kit at
// all, not even to cancel an old authorisation.
TEST_F(LoginCompletionTest, ExternalSignInsWaitForThePhoneAndTheNetwork) {
    LoginScene::m_requesting = true;
    m_scene->loginWechat(nullptr);
    EXPECT_TRUE(sharesdk::ShareSdk::calls().empty());
    LoginScene::m_requesting = false;

    setConnectivity(0);
    m_scene->loginSina(nullptr);
    EXPECT_EQ(std::vector<std::string>{"网络异常"}, messages());
    EXPECT_TRUE(sharesdk::ShareSdk::pending().empty());
    setConnectivity(1);

    // the person gives up: the phone way is free again and nothing is sent
    m_scene->loginSina(nullptr);
    // Set after the tap, since the tap itself would stop at it; the refusal must clear it.
    LoginScene::m_requesting = true;
    ASSERT_TRUE(sharesdk::ShareSdk::refuse(sharesdk::ShareSdk::pending().at(0).requestId));
    settle();
    EXPECT_FALSE(LoginScene::m_requesting.load());
    EXPECT_TRUE(m_host->requests().empty());
}

// Requests are counted from 1, so the first one sent fails. It is still recorded, which shows that
// the message came from the failed request and not from a check before sending.
TEST_F(LoginCompletionTest, AFailedServiceRequestSaysTheNetworkFailed) {
    m_host->failRequest(1, "timeout");
    m_scene->loginSina(nullptr);
    sharesdk::ShareSdk::approve(sharesdk::ShareSdk::pending().at(0).requestId,
                                {{}, {{"userID", "wb-1"}, {"token", "t"}}});
    settle();
    EXPECT_EQ(1u, requestsTo("/user/auth/weibo/access.do").size());
    EXPECT_EQ(std::vector<std::string>{"网络异常"}, messages());
}

}  // namespace
