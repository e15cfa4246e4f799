/*
 * Reads the body of a sign-in response into an outcome, a user record and a message, and works out
 * where the head picture is fetched from. parse goes from the envelope to its data member and
 * leaves the user's text to refusal when that is not enough to sign in. headImageUrl is a separate
 * step for the headImg text that parse hands back.
 */
#include "account/SignInAnswer.h"

#include "app/Helpers.h"
#include "base/JsonMembers.h"
#include "net/ServiceEnvelope.h"

namespace {

// A wrong password and an unknown user give the same text, so the user cannot tell which it was.
std::string refusal(const net::ServiceEnvelope& envelope) {
    if (!envelope.hasCode()) {
        return "未知错误";
    }
    const std::string code = envelope.code();
    if (code == "USER_ERROR_PASSWORD" || code == "USER_NOT_FOUND") {
        return "账号或密码错误";
    }
    return envelope.msg();
}

}  // namespace

SignInAnswer SignInAnswer::parse(const std::string& body, DataUserInfo::LoginType loginType) {
    SignInAnswer answer;
    const net::ServiceEnvelope envelope(body);
    if (!envelope.object()) {
        return answer;
    }
    // A success answer without usable data also ends as Refused, with refusal's text.
    const rapidjson::Value* data = envelope.success() ? envelope.data() : nullptr;
    if (data != nullptr && data->IsObject() && data->HasMember("user") &&
        data->HasMember("token")) {
        const rapidjson::Value& user = *base::member(*data, "user");
        answer.outcome = Outcome::SignedIn;
        if (user.IsObject()) {
            answer.user.userId = base::textMember(user, "userId");
            answer.user.userName = base::textMember(user, "userName");
            answer.user.loginName = base::textMember(user, "loginName");
            answer.user.userBirthday = base::textMember(user, "userBirthday");
            answer.user.userSex = static_cast<unsigned int>(base::intMember(user, "userSex"));
            answer.headImg = base::textMember(user, "headImg");
        }
        answer.user.token = base::textMember(*data, "token");
        answer.user.loginType = loginType;
        answer.user.activation = true;
        return answer;
    }
    answer.outcome = Outcome::Refused;
    answer.message = refusal(envelope);
    return answer;
}

std::string headImageUrl(const std::string& headImg, const std::string& serviceBaseUrl) {
    if (headImg.empty()) {
        return {};
    }
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
    const std::string name = headImg.substr(headImg.rfind('/') + 1);
    const std::vector<std::string> parts = split(name, '.');
    // The extension is checked only when the name has a dot; "abc" passes.
    if (parts.size() >= 2) {
        const std::string& extension = parts.back();
        if (extension != "jpg" && extension != "jpeg" && extension != "png") {
            return {};
        }
    }
    if (headImg.find("http") == std::string::npos) {
        return serviceBaseUrl + "/" + headImg;
    }
    return headImg;
}
