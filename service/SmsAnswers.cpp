#include "service/SmsAnswers.h"

#include <rapidjson/document.h>

#include "base/BoundedJson.h"

namespace service {

namespace {

bool succeeded(const Answer& answer) {
    rapidjson::Document document;
    if (!base::parseBoundedJson(document, answer.body) || !document.IsObject()) {
        return false;
    }
    const rapidjson::Value& root = document;
    auto success = root.FindMember("success");
    return success != root.MemberEnd() && success->value.IsBool() && success->value.GetBool();
}

}  // namespace

Answer confirmedPhoneAnswer(SmsCodes& codes, const ServiceRequest& request,
                            const std::function<Answer()>& answer) {
    const std::string mobile = request.field("userMobile");
    if (mobile.empty() || !codes.isConfirmed(mobile)) {
        return failureAnswer(kCodeSmsNotConfirmed, "验证码未验证");
    }
    Answer given = answer();
    if (succeeded(given)) {
        codes.consume(mobile);
    }
    return given;
}

}  // namespace service
