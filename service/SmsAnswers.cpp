/*
 * Ties an answer to a phone's SMS confirmation: the JSON body of the answer decides whether the
 * confirmation is spent, so one that reports failure leaves it for another attempt.
 */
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

Answer confirmedPhoneAnswer(SmsCodes& codes, const std::string& templateCode,
                            const ServiceRequest& request, const std::function<Answer()>& answer) {
    const std::string mobile = request.field("userMobile");
    Answer given;
    // An empty mobile stops here, before the record is asked. Once the callback has run, its
    // answer is returned even when it reports failure.
    const bool ran = !mobile.empty() && codes.useConfirmation(mobile, templateCode, [&] {
        given = answer();
        return succeeded(given);
    });
    if (!ran) {
        return failureAnswer(kCodeSmsNotConfirmed, "验证码未验证");
    }
    return given;
}

}  // namespace service
