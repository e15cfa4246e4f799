/*
 * Turns account requests into envelope answers on top of the AccountStore. Each endpoint reads its
 * fields from the request, refuses unusable ones before the store changes anything, makes one
 * change or sign-in there and maps the store's result to a success or a failure code. The sign-ins
 * by password, weixin and weibo all end in sessionAnswer, so the app gets the same token and user
 * whichever way it came in. Nothing is kept here between requests; accounts and sessions live in
 * the store.
 */
#include "service/AccountAnswers.h"

#include <rapidjson/document.h>

#include <charconv>

#include "base/BoundedJson.h"
#include "service/FileFolder.h"
#include "service/SampleData.h"

namespace service {

namespace {

const char* const kGameUser = "GAME_USER";

// Shared by the sign-in and profile answers, so both describe a user with the same keys. The
// optional texts go through writeOptionalText, which is told when a value is missing.
void writeUser(JsonWriter& writer, const AccountStore::Profile& user) {
    writer.StartObject();
    writer.Key("userId");
    writeText(writer, user.userId);
    writer.Key("userName");
    writeOptionalText(writer, user.userName);
    writer.Key("loginName");
    writeOptionalText(writer, user.loginName);
    writer.Key("userBirthday");
    writeOptionalText(writer, user.userBirthday);
    writer.Key("userSex");
    writer.Int(user.userSex);
    writer.Key("headImg");
    // relative: the app puts the service base URL and "/" in front
    writeOptionalText(writer, user.headImg ? std::optional<std::string>(
                                                 std::string(kFilesRoute + 1) + *user.headImg)
                                           : std::nullopt);
    writer.EndObject();
}

Answer sessionAnswer(const AccountStore::Session& session) {
    return successAnswer([&](JsonWriter& writer) {
        writer.StartObject();
        writer.Key("token");
        writeText(writer, session.token);
        writer.Key("user");
        writeUser(writer, session.user);
        writer.EndObject();
    });
}

Answer badParameter() {
    return failureAnswer(kCodeBadParameter, "参数错误");
}
Answer userNotFound() {
    return failureAnswer(kCodeUserNotFound, "用户不存在");
}

// 0 girl, 1 boy, 2 not told.
std::optional<int> parseSex(const std::string& text) {
    int value = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be the number: "1" gives 1, while "1x" stops early, "" has no digits
    // and "3" is out of range, and all three give nothing.
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 2) {
        return std::nullopt;
    }
    return value;
}

// Lets a field that is missing or sent empty be stored as no value instead of as an empty text.
std::optional<std::string> nonEmpty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// `object` must be a JSON object, which parseData has checked for its callers. A missing member
// and one that is not a string both read as empty, so a number sent as an id counts as no id. The
// length is passed on, so a text with a zero character inside is not cut short.
std::string memberText(const rapidjson::Value& object, const char* name) {
    auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString()) {
        return {};
    }
    return {member->value.GetString(), member->value.GetStringLength()};
}

// The platform's data text as an object, or nothing.
bool parseData(const ServiceRequest& request, rapidjson::Document& data) {
    if (request.field("userType") != kGameUser) {
        return false;
    }
    // The order matters: `data` is only asked for its type once parsing has succeeded.
    return base::parseBoundedJson(data, request.field("data")) && data.IsObject();
}

}  // namespace

Answer notSignedInAnswer() {
    return failureAnswer(kCodeAuthorization, "登录已失效，请重新登录");
}

Answer signInAnswer(AccountStore& accounts, const ServiceRequest& request) {
    std::string mobile = request.field("userMobile");
    std::string password = request.field("userPwd");
    if (mobile.empty() || password.empty()) {
        return badParameter();
    }
    AccountStore::Session session;
    switch (accounts.signIn(mobile, password, &session)) {
        case AccountStore::Result::Ok:
            return sessionAnswer(session);
        case AccountStore::Result::WrongPassword:
            return failureAnswer(kCodeWrongPassword, "密码错误");
        // NotFound is the result that arrives here: no account has this mobile number.
        default:
            return userNotFound();
    }
}

Answer registerAnswer(AccountStore& accounts, const ServiceRequest& request) {
    std::string mobile = request.field("userMobile");
    std::string password = request.field("authCredential");
    // A missing sex counts as "2", not told, but one that is sent has to parse: an empty "userSex"
    // is a bad parameter, not a default.
    std::optional<int> sex = parseSex(request.has("userSex") ? request.field("userSex") : "2");
    if (request.field("authType") != "mobile" || request.field("userType") != kGameUser ||
        mobile.empty() || password.empty() || !sex) {
        return badParameter();
    }
    AccountStore::Profile profile;
    profile.userName = nonEmpty(request.field("userName"));
    // The mobile number doubles as the login name.
    profile.loginName = mobile;
    profile.userBirthday = nonEmpty(request.field("userBirthday"));
    profile.userSex = *sex;
    AccountStore::Profile created;
    switch (accounts.addPhoneAccount(mobile, password, profile, &created)) {
        case AccountStore::Result::Ok:
            // Only the new id is answered and no session is made, so the app signs in as a
            // separate step.
            return successAnswer([&](JsonWriter& writer) {
                writer.StartObject();
                writer.Key("userId");
                writeText(writer, created.userId);
                writer.EndObject();
            });
        case AccountStore::Result::AlreadyExists:
            return failureAnswer(kCodeUserExists, "用户已存在");
        default:
            return badParameter();
    }
}

Answer updatePasswordAnswer(AccountStore& accounts, const ServiceRequest& request) {
    std::string mobile = request.field("userMobile");
    std::string password = request.field("userPwd");
    if (mobile.empty() || password.empty()) {
        return badParameter();
    }
    if (accounts.changePassword(mobile, password) != AccountStore::Result::Ok) {
        return userNotFound();
    }
    return successAnswer(nullptr);
}

Answer weixinSignInAnswer(AccountStore& accounts, const ServiceRequest& request) {
    rapidjson::Document data;
    if (!parseData(request, data)) {
        return badParameter();
    }
    std::string unionId = memberText(data, "unionid");
    // The unionid wins over the openid because it is the same across one developer's apps, while
    // an openid differs per app. With "unionid" U and "openid" O the account is looked up under U;
    // O counts only when U is missing or empty.
    std::string externalId = unionId.empty() ? memberText(data, "openid") : unionId;
    if (externalId.empty() || memberText(data, "token").empty()) {
        return badParameter();
    }
    // Used only when the first sign-in creates the account; later ones keep the stored profile,
    // including a name changed since.
    AccountStore::Profile defaults;
    defaults.userName = "微信用户";
    defaults.headImg = kWeixinHeadPicture;
    return sessionAnswer(accounts.signInExternal("weixin", externalId, defaults));
}

Answer weiboSignInAnswer(AccountStore& accounts, const ServiceRequest& request) {
    rapidjson::Document data;
    if (!parseData(request, data)) {
        return badParameter();
    }
    std::string externalId = memberText(data, "userID");
    if (externalId.empty() || memberText(data, "token").empty()) {
        return badParameter();
    }
    AccountStore::Profile defaults;
    defaults.userName = nonEmpty(memberText(data, "userName"));
    std::string gender = memberText(data, "userGender");
    // "m" becomes 1 and "f" 0; anything else, a missing gender included, becomes 2, matching the
    // values parseSex accepts.
    defaults.userSex = gender == "m" ? 1 : gender == "f" ? 0 : 2;
    defaults.headImg = kWeiboHeadPicture;
    return sessionAnswer(accounts.signInExternal("weibo", externalId, defaults));
}

Answer updateProfileAnswer(AccountStore& accounts, const ServiceRequest& request) {
    std::optional<AccountStore::Profile> user = accounts.userOfToken(request.bearerToken);
    if (!user) {
        return notSignedInAnswer();
    }
    // The token decides whose profile changes; the id sent must agree with it, and an id of
    // another user is refused before other fields are read.
    if (request.field("userId") != user->userId) {
        return failureAnswer(kCodeForbidden, "无权操作");
    }
    std::optional<int> sex;
    if (request.has("userSex")) {
        sex = parseSex(request.field("userSex"));
        if (!sex) {
            return badParameter();
        }
    }
    // A field that was not sent leaves the stored value alone. A "userName" sent empty is still a
    // change and stores an empty name.
    std::optional<std::string> name;
    if (request.has("userName")) {
        name = request.field("userName");
    }
    std::optional<AccountStore::Profile> changed = accounts.updateProfile(user->userId, name, sex);
    if (!changed) {
        return userNotFound();
    }
    return successAnswer([&](JsonWriter& writer) { writeUser(writer, *changed); });
}

Answer logoutAnswer(AccountStore& accounts, const ServiceRequest& request) {
    // revoke would also remove an expired token, so the check comes first: an expired or unknown
    // token gets the not-signed-in answer.
    if (!accounts.userOfToken(request.bearerToken)) {
        return notSignedInAnswer();
    }
    accounts.revoke(request.bearerToken);
    return successAnswer(nullptr);
}

}  // namespace service
