/*
 * Feeds JSON bodies to SignInAnswer::parse() and checks what comes out, with no request or user
 * table involved. One test covers the outcome and message drawn from the envelope, the other the
 * user's fields once the outcome is SignedIn.
 */
#include <gtest/gtest.h>

#include <string>

#include "account/SignInAnswer.h"

namespace {

using Outcome = SignInAnswer::Outcome;

// Signing in takes a boolean true and a data object that has both members. Other objects in the
// table are refused, and a body that is no JSON object as a whole is ignored.
TEST(SignInAnswer, TheEnvelopeDecidesTheOutcomeAndTheMessage) {
    using namespace std::string_literals;
    struct {
        // Held as std::string because some rows contain a NUL. The last body is 17 bytes long, and
        // its final NUL after the closing brace is enough to make it Ignored.
        std::string body;
        Outcome outcome;
        std::string message;
    } cases[] = {
        {R"({"success":true,"data":{"user":{"userId":"u"},"token":"t"}})", Outcome::SignedIn, ""},
        // "user" and "token" of any type sign in
        {R"({"success":true,"data":{"user":null,"token":1}})", Outcome::SignedIn, ""},
        {R"({"success":"true","data":{"user":{},"token":"t"}})", Outcome::Refused, "未知错误"},
        {R"({"success":true,"data":[{"user":{},"token":"t"}]})", Outcome::Refused, "未知错误"},
        // a number code is a code: no unknown error, the message when there is one
        {R"({"success":false,"code":0,"msg":"稍后再试"})", Outcome::Refused, "稍后再试"},
        {R"({"success":false,"code":404})", Outcome::Refused, ""},
        {R"({"success":false,"code":"USER_NOT_FOUND","msg":7})", Outcome::Refused,
         "账号或密码错误"},
        // texts are read whole: a code with more after a NUL is another code
        {"{\"success\":false,\"code\":\"USER_NOT_FOUND\\u0000x\",\"msg\":\"m\"}", Outcome::Refused,
         "m"},
        {"{\"success\":false,\"code\":\"X\",\"msg\":\"a\\u0000b\"}", Outcome::Refused, "a\0b"s},
        {R"(["success",true])", Outcome::Ignored, ""},
        {"{\"success\":true}\0"s, Outcome::Ignored, ""},
    };
    for (const auto& c : cases) {
        const SignInAnswer answer = SignInAnswer::parse(c.body, DataUserInfo::Phone);
        EXPECT_EQ(c.outcome, answer.outcome) << c.body;
        EXPECT_EQ(c.message, answer.message) << c.body;
    }
}

TEST(SignInAnswer, TheUserIsReadFromItsMembers) {
    const SignInAnswer answer = SignInAnswer::parse(
        "{\"success\":true,\"data\":{\"token\":\"t\\u0000k\",\"user\":{\"userId\":\"u1\","
        "\"userName\":\"小明\",\"loginName\":7,\"userSex\":2,\"userBirthday\":\"2015-01-01\","
        "\"headImg\":\"img/h.png\"}}}",
        DataUserInfo::SinaWeibo);
    ASSERT_EQ(Outcome::SignedIn, answer.outcome);
    EXPECT_EQ("u1", answer.user.userId);
    EXPECT_EQ("小明", answer.user.userName);
    // The number 7 is no text, so the field stays empty and the sign-in still succeeds.
    EXPECT_EQ("", answer.user.loginName);
    EXPECT_EQ(2u, answer.user.userSex);
    EXPECT_EQ("2015-01-01", answer.user.userBirthday);
    EXPECT_EQ("img/h.png", answer.headImg);
    // The length 3 is needed: built from the bare literal, the string would end at the NUL and
    // hold only "t".
    EXPECT_EQ(std::string("t\0k", 3), answer.user.token);
    // The login type comes from the argument of parse(), not from the body.
    EXPECT_EQ(DataUserInfo::SinaWeibo, answer.user.loginType);
    EXPECT_TRUE(answer.user.activation);

    // a sex that is no int is unknown
    const SignInAnswer fractional = SignInAnswer::parse(
        R"({"success":true,"data":{"token":"t","user":{"userSex":1.5}}})", DataUserInfo::Phone);
    EXPECT_EQ(0u, fractional.user.userSex);
}

}  // namespace
