#include "account/SignInAnswer.h"

#include <rapidjson/document.h>

#include "app/Helpers.h"
#include "base/BoundedJson.h"

namespace {

std::string textOf(const rapidjson::Value& object, const char* name) {
    auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString()) {
        return {};
    }
    return {member->value.GetString(), member->value.GetStringLength()};
}

unsigned int sexOf(const rapidjson::Value& object) {
    auto member = object.FindMember("userSex");
    if (member == object.MemberEnd() || !member->value.IsInt()) {
        return 0;
    }
    return static_cast<unsigned int>(member->value.GetInt());
}

std::string refusal(const rapidjson::Value& root) {
    auto code = root.FindMember("code");
    if (code == root.MemberEnd()) {
        return "未知错误";
    }
    const std::string text = code->value.IsString() ? code->value.GetString() : "";
    if (text == "USER_ERROR_PASSWORD" || text == "USER_NOT_FOUND") {
        return "账号或密码错误";
    }
    auto msg = root.FindMember("msg");
    if (msg != root.MemberEnd() && msg->value.IsString()) {
        return msg->value.GetString();
    }
    return {};
}

}  // namespace

SignInAnswer SignInAnswer::parse(const std::string& body, DataUserInfo::LoginType loginType) {
    SignInAnswer answer;
    rapidjson::Document document;
    if (!base::parseBoundedJson(document, body) || !document.IsObject()) {
        return answer;
    }
    const rapidjson::Value& root = document;
    auto success = root.FindMember("success");
    auto data = root.FindMember("data");
    if (success != root.MemberEnd() && success->value.IsBool() && success->value.GetBool() &&
        data != root.MemberEnd() && data->value.IsObject() && data->value.HasMember("user") &&
        data->value.HasMember("token")) {
        const rapidjson::Value& user = data->value["user"];
        answer.outcome = Outcome::SignedIn;
        if (user.IsObject()) {
            answer.user.userId = textOf(user, "userId");
            answer.user.userName = textOf(user, "userName");
            answer.user.loginName = textOf(user, "loginName");
            answer.user.userBirthday = textOf(user, "userBirthday");
            answer.user.userSex = sexOf(user);
            answer.headImg = textOf(user, "headImg");
        }
        answer.user.token = textOf(data->value, "token");
        answer.user.loginType = loginType;
        answer.user.activation = true;
        return answer;
    }
    answer.outcome = Outcome::Refused;
    answer.message = refusal(root);
    return answer;
}

std::string headImageUrl(const std::string& headImg, const std::string& serviceBaseUrl) {
    if (headImg.empty()) {
        return {};
    }
    const std::string name = headImg.substr(headImg.rfind('/') + 1);
    const std::vector<std::string> parts = split(name, '.');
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
