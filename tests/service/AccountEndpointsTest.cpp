/*
 * Drives the account endpoints of a running local service over HTTP and checks the answers:
 * sign-in, registration, password reset, profile update, logout and sign-in through an outside
 * platform. Most tests post a form through the fixture and read status, code and data from the
 * Reply. Phone confirmations are made directly on the service object, so no SMS has to arrive. A
 * confirmation must come before the registration or reset that spends it, and requests for a
 * signed-in user carry the token of an earlier sign-in. Two tests work at other levels: one feeds
 * form text straight to the request parser, the other starts a service of its own to collect its
 * log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ServiceFixture.h"
#include "service/Envelope.h"
#include "service/SmsAnswers.h"

namespace {

using servicetest::kDemoMobile;
using servicetest::kEmptyProfileMobile;
using servicetest::kPassword;
using servicetest::Reply;
using servicetest::ServiceFixture;

using AccountEndpoints = ServiceFixture;

const char* const kSignIn = "/user/jwt/access.do";
const char* const kRegister = "/user/auth/register.do";
const char* const kUpdatePassword = "/game/user/updatePwd.do";
const char* const kUpdate = "/user/update.do";
const char* const kLogout = "/user/auth/logout.do";

// The phone number fills four fields alike, so a test varies just the phone and the password. The
// password goes in as authCredential here, while sign-in and reset send it as userPwd. Email and
// birthday are empty and must be accepted that way.
std::multimap<std::string, std::string> registration(const std::string& phone,
                                                     const std::string& password) {
    return {{"authCode", phone},       {"authType", "mobile"}, {"authCredential", password},
            {"userType", "GAME_USER"}, {"loginName", phone},   {"userMobile", phone},
            {"userEmail", ""},         {"userName", phone},    {"userSex", "2"},
            {"userBirthday", ""}};
}

TEST_F(AccountEndpoints, SignInAnswersTokenAndTheUserAsTheAppReadsThem) {
    Reply reply = post(kSignIn, {{"userMobile", kDemoMobile}, {"userPwd", kPassword}});
    ASSERT_EQ(200, reply.status);
    ASSERT_TRUE(reply.success()) << reply.body;
    const auto& data = reply.data();
    ASSERT_TRUE(data["token"].IsString());
    // The log test depends on this length too: it cuts 64 characters out of a raw body to get the
    // token.
    EXPECT_EQ(64u, data["token"].GetStringLength());
    const auto& user = data["user"];
    EXPECT_TRUE(user["userId"].IsString());
    EXPECT_STREQ("小明", user["userName"].GetString());
    EXPECT_STREQ(kDemoMobile, user["loginName"].GetString());
    EXPECT_STREQ("2016-05-01", user["userBirthday"].GetString());
    EXPECT_EQ(1, user["userSex"].GetInt());
    // relative: the app prefixes the base URL and "/"
    EXPECT_STREQ("files/heads/demo.png", user["headImg"].GetString());

    // two sign-ins, two different tokens
    EXPECT_NE(data["token"].GetString(), signIn());
}

TEST_F(AccountEndpoints, AnEmptyProfileAnswersNulls) {
    Reply reply = post(kSignIn, {{"userMobile", kEmptyProfileMobile}, {"userPwd", kPassword}});
    ASSERT_TRUE(reply.success()) << reply.body;
    const auto& user = reply.data()["user"];
    // What the profile lacks is answered as JSON null and not as an empty text. The sex has no
    // null: it stays a number, 2.
    EXPECT_TRUE(user["userName"].IsNull());
    EXPECT_TRUE(user["userBirthday"].IsNull());
    EXPECT_TRUE(user["headImg"].IsNull());
    EXPECT_EQ(2, user["userSex"].GetInt());
}

TEST_F(AccountEndpoints, SignInFailuresAnswerTheirCodes) {
    // An empty field takes precedence over the account checks: the known phone with the password
    // "" answers PARAM_ERROR and not USER_ERROR_PASSWORD. The unknown phone comes with a good
    // password, so the phone alone is at fault there.
    struct {
        const char* mobile;
        const char* password;
        const char* code;
    } cases[] = {
        {kDemoMobile, "wrong", "USER_ERROR_PASSWORD"},
        {kDemoMobile, "", "PARAM_ERROR"},
        {"13700000000", kPassword, "USER_NOT_FOUND"},
        {"", kPassword, "PARAM_ERROR"},
    };
    for (const auto& c : cases) {
        Reply reply = post(kSignIn, {{"userMobile", c.mobile}, {"userPwd", c.password}});
        // A refused sign-in is still HTTP 200. The refusal is told in the body, by success, code
        // and msg, with data null.
        EXPECT_EQ(200, reply.status);
        EXPECT_FALSE(reply.success()) << c.mobile << " " << c.password;
        EXPECT_EQ(c.code, reply.code()) << c.mobile << " " << c.password;
        EXPECT_TRUE(reply.json["msg"].IsString());
        EXPECT_TRUE(reply.data().IsNull());
    }
}

// The phone confirms the SMS code the service sent it with the template.
void confirmPhone(service::LocalService& local, const std::string& phone,
                  const char* templateCode) {
    // The code that issue gives back goes straight into confirm, which stands in for reading the
    // SMS. ASSERT_TRUE leaves just this helper when it fails; the calling test goes on with the
    // failure recorded.
    ASSERT_TRUE(local.smsCodes().confirm(phone, local.smsCodes().issue(phone, templateCode)));
}
// The template decides what the confirmation is good for: one made here does not open a password
// reset, and one made for a reset does not open a registration.
void confirmForRegistration(service::LocalService& local, const std::string& phone) {
    confirmPhone(local, phone, service::kRegistrationTemplate);
}
void confirmForReset(service::LocalService& local, const std::string& phone) {
    confirmPhone(local, phone, service::kPasswordResetTemplate);
}

TEST_F(AccountEndpoints, RegisteringAndResettingNeedARecentlyConfirmedPhone) {
    const std::string phone = "13512345670";
    Reply unconfirmed = post(kRegister, registration(phone, "pass"));
    EXPECT_EQ("SMS_CODE_NOT_CONFIRMED", unconfirmed.code());
    // The demo phone has an account, so this refusal comes from the lacking confirmation and not
    // from an unknown user.
    EXPECT_EQ("SMS_CODE_NOT_CONFIRMED",
              post(kUpdatePassword, {{"userMobile", kDemoMobile}, {"userPwd", "p"}}).code());
    // The refused registration must leave nothing behind: the phone is still unknown to sign-in.
    EXPECT_EQ("USER_NOT_FOUND", post(kSignIn, {{"userMobile", phone}, {"userPwd", "pass"}}).code());

    // confirmed for a phone with its prefix: one registration, then no more
    confirmForRegistration(service(), "86" + phone);
    // The confirmation was made for "8613512345670" and the form says "13512345670", so this
    // succeeds just when the service takes both for the same phone.
    ASSERT_TRUE(post(kRegister, registration(phone, "pass")).success());
    // Registering does not open a reset of the new account. The sign-in below then shows that the
    // refused reset left "pass" in place.
    EXPECT_EQ("SMS_CODE_NOT_CONFIRMED",
              post(kUpdatePassword, {{"userMobile", phone}, {"userPwd", "other"}}).code());
    EXPECT_FALSE(signIn(phone, "pass").empty());
}

TEST_F(AccountEndpoints, RegisteringMakesAnAccountOnceOnly) {
    const std::string phone = "13512345678";
    confirmForRegistration(service(), phone);
    Reply made = post(kRegister, registration(phone, "first-pass"));
    ASSERT_TRUE(made.success()) << made.body;

    std::string token = signIn(phone, "first-pass");
    EXPECT_FALSE(token.empty());
    // A registration uses up its confirmation. Without a second one the answer would be
    // SMS_CODE_NOT_CONFIRMED, and the check for a taken phone would not be reached.
    confirmForRegistration(service(), phone);
    Reply again = post(kRegister, registration(phone, "other-pass"));
    EXPECT_FALSE(again.success());
    EXPECT_EQ("USER_ALREADY_EXIST", again.code());
    // the first password still holds
    EXPECT_FALSE(signIn(phone, "first-pass").empty());

    // The demo account was not made through the register endpoint in this test, yet its phone
    // counts as taken just the same.
    confirmForRegistration(service(), kDemoMobile);
    Reply existing = post(kRegister, registration(kDemoMobile, "x"));
    EXPECT_EQ("USER_ALREADY_EXIST", existing.code());

    // Confirming first rules out the missing confirmation as the cause, so PARAM_ERROR can be put
    // down to the empty password.
    confirmForRegistration(service(), "13512345679");
    auto noPassword = registration("13512345679", "");
    EXPECT_EQ("PARAM_ERROR", post(kRegister, noPassword).code());
}

TEST_F(AccountEndpoints, PasswordResetChangesThePasswordAndEndsSessions) {
    // Taken before the reset, to see what the reset does to a session that is already open.
    std::string oldToken = signIn();
    // Shows that the token is accepted before the reset. "x" is not the user's own id, so the
    // update may well be refused for another reason; it is enough that the code is not the one for
    // a bad token.
    ASSERT_TRUE(post(kUpdate, {{"userId", "x"}}, oldToken).code() != "JWT_ERROR_AUTHORIZATION");

    confirmForReset(service(), kDemoMobile);
    Reply reset = post(kUpdatePassword, {{"userMobile", kDemoMobile}, {"userPwd", "new-pass"}});
    ASSERT_TRUE(reset.success()) << reset.body;
    EXPECT_EQ("USER_ERROR_PASSWORD",
              post(kSignIn, {{"userMobile", kDemoMobile}, {"userPwd", kPassword}}).code());
    EXPECT_FALSE(signIn(kDemoMobile, "new-pass").empty());
    // The old token is now answered like an unknown one, although its user has not logged out. The
    // sign-in just above does not bring it back.
    EXPECT_EQ("JWT_ERROR_AUTHORIZATION", post(kLogout, {}, oldToken).code());

    // A phone without an account can be confirmed as well. This gets the request past the
    // confirmation check, so that the account lookup gives the answer.
    confirmForReset(service(), "13700000000");
    Reply unknown = post(kUpdatePassword, {{"userMobile", "13700000000"}, {"userPwd", "p"}});
    EXPECT_EQ("USER_NOT_FOUND", unknown.code());
}

TEST_F(AccountEndpoints, ACodeConfirmsOnlyTheRequestItWasSentFor) {
    const std::string phone = "13512345671";
    confirmForRegistration(service(), phone);
    // The refused reset must leave the registration's confirmation unspent, since the registration
    // that follows still needs it.
    EXPECT_EQ("SMS_CODE_NOT_CONFIRMED",
              post(kUpdatePassword, {{"userMobile", phone}, {"userPwd", "p"}}).code());
    ASSERT_TRUE(post(kRegister, registration(phone, "pass")).success());

    confirmForReset(service(), phone);
    // The account exists by now, but the answer is not USER_ALREADY_EXIST: the missing
    // confirmation takes precedence. This refusal must not spend the reset's confirmation, which
    // the next request uses.
    EXPECT_EQ("SMS_CODE_NOT_CONFIRMED", post(kRegister, registration(phone, "pass")).code());
    ASSERT_TRUE(post(kUpdatePassword, {{"userMobile", phone}, {"userPwd", "new"}}).success());
    EXPECT_FALSE(signIn(phone, "new").empty());
}

TEST_F(AccountEndpoints, PasswordChangesAtOnceSpendOneConfirmationOnce) {
    confirmForReset(service(), kDemoMobile);
    // One confirmation is shared by six resets sent together, and one of them may win. Sent in
    // turn they would not show whether checking and spending the confirmation happen as a single
    // step.
    constexpr int kRequests = 6;
    std::mutex mutex;
    std::condition_variable go;
    // Guarded by mutex, as outcomes is. A thread that reaches the wait after notify_all finds the
    // flag already true and goes on, so a late start does not leave it waiting for ever.
    bool started = false;
    std::vector<std::string> outcomes;
    std::vector<std::thread> threads;
    for (int i = 0; i < kRequests; ++i) {
        // i is copied because the loop changes it while the threads run. The other locals are
        // shared by reference, which holds because the threads are joined before those locals go
        // out of scope.
        threads.emplace_back([&, i] {
            // A client per thread gives the requests separate connections. On one shared client
            // they would wait for one another and not overlap.
            httplib::Client own("127.0.0.1", service().port());
            httplib::Params form{{"userMobile", kDemoMobile},
                                 {"userPwd", "pass-" + std::to_string(i)}};
            {
                std::unique_lock<std::mutex> lock(mutex);
                go.wait(lock, [&] { return started; });
            }
            // The lock taken for the wait is released by now. Holding it during the post would let
            // one request through at a time.
            Reply reply = toReply(own.Post(kUpdatePassword, form));
            std::lock_guard<std::mutex> lock(mutex);
            outcomes.push_back(reply.success() ? "ok" : reply.code());
        });
    }
    {
        // Set under the mutex, so that a thread cannot find the flag false and then miss the
        // notification before it sleeps.
        std::lock_guard<std::mutex> lock(mutex);
        started = true;
    }
    go.notify_all();
    // Joined ahead of the assertions: a failed ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the whole process. After the join, outcomes can be read
    // without the lock.
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_EQ(static_cast<size_t>(kRequests), outcomes.size());
    EXPECT_EQ(1, std::count(outcomes.begin(), outcomes.end(), "ok"));
    // With six requests this is five refusals next to the one "ok", so the losers must fail for
    // the spent confirmation and not for some other reason.
    EXPECT_EQ(kRequests - 1,
              std::count(outcomes.begin(), outcomes.end(), "SMS_CODE_NOT_CONFIRMED"));
}

TEST_F(AccountEndpoints, TokenIsCheckedAndLogoutEndsIt) {
    std::string token = signIn();
    // signIn hands back just a token, so the user's id comes from a second sign-in. The first
    // token must survive that, since the update below uses it.
    Reply me = post(kSignIn, {{"userMobile", kDemoMobile}, {"userPwd", kPassword}});
    std::string userId = me.data()["user"]["userId"].GetString();

    // The unknown token has the length of a real one, so its refusal cannot come from the length.
    // A missing token gets the same code.
    struct {
        const char* label;
        std::string token;
    } rejected[] = {{"missing", ""}, {"unknown", std::string(64, 'a')}};
    for (const auto& c : rejected) {
        EXPECT_EQ("JWT_ERROR_AUTHORIZATION",
                  post(kUpdate, {{"userId", userId}, {"userName", "x"}}, c.token).code())
            << c.label;
        EXPECT_EQ("JWT_ERROR_AUTHORIZATION", post(kLogout, {}, c.token).code()) << c.label;
    }

    // userSex is sent as the text "0" and answered as the number 0.
    Reply changed =
        post(kUpdate, {{"userId", userId}, {"userName", "大明"}, {"userSex", "0"}}, token);
    ASSERT_TRUE(changed.success()) << changed.body;
    EXPECT_STREQ("大明", changed.data()["userName"].GetString());
    EXPECT_EQ(0, changed.data()["userSex"].GetInt());
    // Read back through a new sign-in, which shows that the name was stored and not just echoed by
    // the update.
    Reply after = post(kSignIn, {{"userMobile", kDemoMobile}, {"userPwd", kPassword}});
    EXPECT_STREQ("大明", after.data()["user"]["userName"].GetString());

    ASSERT_TRUE(post(kLogout, {}, token).success());
    // The same call succeeded a line above, so the first logout is what made the token invalid,
    // for logging out again as well as for updates.
    EXPECT_EQ("JWT_ERROR_AUTHORIZATION", post(kLogout, {}, token).code());
    EXPECT_EQ("JWT_ERROR_AUTHORIZATION", post(kUpdate, {{"userId", userId}}, token).code());
}

TEST_F(AccountEndpoints, ExpiredTokensAreRejected) {
    std::string token = signIn();
    ASSERT_TRUE(post("/api/card/app/type/list.do", {}, token).success());
    // Ends the tokens through the service object, so the test need not wait for time to pass. The
    // request before it shows that the token was good until then.
    service().accounts().expireAllTokens();
    EXPECT_EQ("JWT_ERROR_AUTHORIZATION", post("/api/card/app/type/list.do", {}, token).code());
    EXPECT_EQ("JWT_ERROR_AUTHORIZATION", post(kLogout, {}, token).code());
    // a new sign-in works again
    EXPECT_TRUE(post("/api/card/app/type/list.do", {}, signIn()).success());
}

TEST_F(AccountEndpoints, ProfileChangesOnlyForTheSignedInUser) {
    std::string token = signIn();
    Reply other = post(kSignIn, {{"userMobile", kEmptyProfileMobile}, {"userPwd", kPassword}});
    std::string otherId = other.data()["user"]["userId"].GetString();
    // The token belongs to the demo user and the id to the other account. Both are real, so what
    // is refused is the mismatch.
    EXPECT_EQ("PERMISSION_DENIED",
              post(kUpdate, {{"userId", otherId}, {"userName", "x"}}, token).code());
    Reply me = post(kSignIn, {{"userMobile", kDemoMobile}, {"userPwd", kPassword}});
    std::string myId = me.data()["user"]["userId"].GetString();
    // The user's own id gets past the owner check, which leaves the sex "7" as the reason for the
    // refusal.
    EXPECT_EQ("PARAM_ERROR", post(kUpdate, {{"userId", myId}, {"userSex", "7"}}, token).code());
}

TEST_F(AccountEndpoints, ExternalSignInKeepsOneAccountPerPlatformUser) {
    // The platform's answer travels as one JSON text inside the form field data. The same text is
    // posted twice, so the second sign-in has to find the account that the first one made.
    const std::string weixin =
        R"({"openid": "o-1", "token": "t", "refresh_token": "", "expiresIn": "0", )"
        R"("headimgurl": "", "unionid": "un-1"})";
    Reply first =
        post("/user/auth/weixin/access.do", {{"userType", "GAME_USER"}, {"data", weixin}});
    ASSERT_TRUE(first.success()) << first.body;
    Reply second =
        post("/user/auth/weixin/access.do", {{"userType", "GAME_USER"}, {"data", weixin}});
    ASSERT_TRUE(second.success());
    EXPECT_STREQ(first.data()["user"]["userId"].GetString(),
                 second.data()["user"]["userId"].GetString());
    // headimgurl was sent empty, and the account still gets a picture path that belongs to the
    // service.
    EXPECT_STREQ("files/heads/weixin.png", first.data()["user"]["headImg"].GetString());

    const std::string weibo =
        R"({"userID": "w-9", "token": "t", "userName": "微博小朋友", "userGender": "f", )"
        R"("userIcon": ""})";
    Reply viaWeibo =
        post("/user/auth/weibo/access.do", {{"userType", "GAME_USER"}, {"data", weibo}});
    ASSERT_TRUE(viaWeibo.success()) << viaWeibo.body;
    // Users of different platforms get accounts of their own.
    EXPECT_STRNE(first.data()["user"]["userId"].GetString(),
                 viaWeibo.data()["user"]["userId"].GetString());
    EXPECT_STREQ("微博小朋友", viaWeibo.data()["user"]["userName"].GetString());
    // The gender "f" becomes the number 0; the form body test below sends "m" and expects 1.
    EXPECT_EQ(0, viaWeibo.data()["user"]["userSex"].GetInt());
    std::string token = viaWeibo.data()["token"].GetString();
    EXPECT_TRUE(post("/api/card/app/type/list.do", {}, token).success());

    // No JSON at all, no openid, and an openid with an empty token. The good text above has an
    // empty refresh_token and headimgurl, so those may be empty while the token may not.
    const char* bad[] = {"not json", R"({"token": "t"})", R"({"openid": "o", "token": ""})"};
    for (const char* data : bad) {
        EXPECT_EQ(
            "PARAM_ERROR",
            post("/user/auth/weixin/access.do", {{"userType", "GAME_USER"}, {"data", data}}).code())
            << data;
    }
}

// Bodies written before the app escaped its fields still read as sent, as long as they hold no
// "%" and no "+".
TEST_F(AccountEndpoints, UnescapedFormBodiesArriveAsSent) {
    // The values hold "=", "?" and spaces that stand unescaped in the body. A field is split at
    // its first "=", so those in "w=1" and "ab==" stay part of data. The text has no "&", which
    // would end the field.
    const std::string data =
        R"({"userID": "w=1", "token": "ab==", "userName": "Li Lei", "userGender": "m", )"
        R"("userIcon": "http://x/y.png?a=1"})";
    // Posted as a finished string, because httplib would escape the values if they were passed as
    // Params.
    auto raw = client().Post("/user/auth/weibo/access.do", "userType=GAME_USER&data=" + data,
                             "application/x-www-form-urlencoded");
    ASSERT_TRUE(raw);
    Reply reply;
    reply.json.Parse(raw->body.c_str());
    ASSERT_TRUE(reply.json["success"].GetBool()) << raw->body;
    EXPECT_STREQ("Li Lei", reply.json["data"]["user"]["userName"].GetString());
    EXPECT_EQ(1, reply.json["data"]["user"]["userSex"].GetInt());

    // and escaped, as the app and other clients send them, they read the same
    Reply escaped = post("/user/auth/weibo/access.do", {{"userType", "GAME_USER"}, {"data", data}});
    ASSERT_TRUE(escaped.success()) << escaped.body;
    // The same userId for both bodies shows that they were read as the same platform user.
    EXPECT_STREQ(reply.json["data"]["user"]["userId"].GetString(),
                 escaped.data()["user"]["userId"].GetString());
}

TEST_F(AccountEndpoints, FormFieldsAndQueriesAreDecodedAsFormsAre) {
    // In order: "+" is a space; an escaped "&" or "=" belongs to the value; names are decoded like
    // values; a "%" without two hex digits stays as written. In the last case "a=1=2" splits at
    // its first "=", the later "a=3" does not replace it, "=4" has no name and is dropped, and "b"
    // without "=" gets an empty value.
    struct {
        std::string text;
        std::map<std::string, std::string> fields;
    } cases[] = {
        {"a=1&b=x+y", {{"a", "1"}, {"b", "x y"}}},
        {"pwd=x%26userMobile%3D13900139000&userMobile=1",
         {{"pwd", "x&userMobile=13900139000"}, {"userMobile", "1"}}},
        {"a%2Bb=%2B%25%e4%b8%ad", {{"a+b", "+%\xe4\xb8\xad"}}},
        {"a=100%&b=%zz&c=%4", {{"a", "100%"}, {"b", "%zz"}, {"c", "%4"}}},
        {"a=1=2&a=3&=4&b", {{"a", "1=2"}, {"b", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        service::ServiceRequest request;
        request.addFields(c.text);
        EXPECT_EQ(c.fields, request.fields);
    }

    // a body of a million bytes in tiny fields: the first ones count, the rest is not read
    std::string tiny;
    // The fields run f0=&f1=& and so on. A turn adds at most nine bytes, "f", six digits and "=&",
    // so the text ends just below 1 MiB (1048576).
    for (int i = 0; tiny.size() < (1 << 20) - 16; ++i) {
        tiny.append("f").append(std::to_string(i)).append("=&");
    }
    service::ServiceRequest crowded;
    crowded.addFields(tiny);
    // The names all differ, so the size of the map is the number of fields read. Finding "f0"
    // shows that the kept ones are taken from the front.
    EXPECT_EQ(service::ServiceRequest::kMostFields, crowded.fields.size());
    EXPECT_EQ(1u, crowded.fields.count("f0"));

    // a password holding "&" and "=" stays one field on the wire, in a body and in a query
    const std::string password = "x&userMobile=13900139000";
    // Set on the account store directly, which needs no confirmed phone as the reset endpoint
    // does.
    ASSERT_EQ(service::AccountStore::Result::Ok,
              service().accounts().changePassword(kDemoMobile, password));
    // If the value were split at its "&", the password would arrive as "x" and the sign-in would
    // fail.
    EXPECT_TRUE(post(kSignIn, {{"userMobile", kDemoMobile}, {"userPwd", password}}).success());
    // The body is empty, so both fields have to come from the query. The password is escaped by
    // hand because the path is sent as one finished string.
    Reply viaQuery =
        toReply(client().Post((std::string(kSignIn) + "?userMobile=" + kDemoMobile +
                               "&userPwd=" + httplib::detail::encode_query_param(password))
                                  .c_str(),
                              "", "application/x-www-form-urlencoded"));
    EXPECT_TRUE(viaQuery.success()) << viaQuery.body;
}

TEST(ServiceLog, NamesNoPasswordAndNoToken) {
    std::mutex mutex;
    std::vector<std::string> lines;
    // The log function is part of the options a service is built with, so this test makes its own
    // service and does not use the fixture's.
    service::LocalService::Options options;
    options.filesDir = assetgen::kServiceFilesDir;
    options.samplePassword = kPassword;
    options.accounts.hashIterations = 1000;
    // Locked because the service may log from threads other than the test's own.
    options.log = [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    };
    service::LocalService local(options);
    ASSERT_TRUE(local.start());
    httplib::Client client("127.0.0.1", local.port());
    auto result =
        client.Post(kSignIn, httplib::Params{{"userMobile", kDemoMobile}, {"userPwd", kPassword}});
    ASSERT_TRUE(result);
    std::string body = result->body;
    // The searched text, with its quotes and colon, is 9 characters long, so adding 9 lands on the
    // first character of the token.
    std::string token = body.substr(body.find("\"token\":\"") + 9, 64);
    client.Post(kLogout, httplib::Headers{{"Authorization", "Bearer " + token}}, "",
                "application/x-www-form-urlencoded");
    // Stopped before lines is read, since the checks below read it without the lock.
    local.stop();

    // One line for the sign-in and one for the logout. A line holds the method, the path and the
    // status, and nothing of the form or the headers.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("POST /user/jwt/access.do 200", lines[0]);
    for (const std::string& line : lines) {
        EXPECT_EQ(std::string::npos, line.find(kPassword));
        EXPECT_EQ(std::string::npos, line.find(token));
    }
    // the request records mask the password and keep no token
    for (const auto& record : local.requests()) {
        for (const auto& [name, value] : record.fields) {
            EXPECT_NE(kPassword, value) << name;
        }
    }
    // The last record is the logout, which carried the Authorization header. The record notes that
    // a token was sent and does not give its value.
    EXPECT_TRUE(local.requests().back().bearerSent);
}

}  // namespace
