// A web-service answer read as the app reads every answer: the envelope, every member of
// the root and of "data" through the member readers, and the sign-in answer built on them.
// Each reading is checked against the parsed value itself.
#include <rapidjson/document.h>

#include <cstdlib>
#include <string>

#include "FuzzHarness.h"
#include "account/SignInAnswer.h"
#include "base/BoundedJson.h"
#include "base/JsonMembers.h"
#include "net/ServiceEnvelope.h"

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// a fallback no reader of a parsed member could answer by chance
const std::string kNoText = "\x01no text";
constexpr int kNoNumber = -0x5eed;

// Every member whose name the readers can name (no NUL inside) reads as the first member
// of that name is.
void checkMembers(const rapidjson::Value& object) {
    if (!object.IsObject()) {
        check(base::member(object, "data") == nullptr);
        return;
    }
    for (const auto& entry : object.GetObject()) {
        const std::string name(entry.name.GetString(), entry.name.GetStringLength());
        if (name.find('\0') != std::string::npos) {
            continue;
        }
        const rapidjson::Value* value = base::member(object, name.c_str());
        check(value != nullptr);
        const std::string text = base::textMember(object, name.c_str(), kNoText);
        check(value->IsString() ? text == std::string(value->GetString(), value->GetStringLength())
                                : text == kNoText);
        const int number = base::intMember(object, name.c_str(), kNoNumber);
        check(value->IsInt() ? number == value->GetInt() : number == kNoNumber);
        check(base::boolMember(object, name.c_str(), false) ==
              (value->IsBool() && value->GetBool()));
        check(base::boolMember(object, name.c_str(), true) ==
              (!value->IsBool() || value->GetBool()));
        check((base::arrayMember(object, name.c_str()) != nullptr) == value->IsArray());
        check((base::objectMember(object, name.c_str()) != nullptr) == value->IsObject());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body = FuzzHarness::text(data, size);
    const net::ServiceEnvelope envelope(body);

    // what the envelope says follows from one another
    check(!envelope.success() || envelope.hasSuccess());
    check(!envelope.hasSuccess() || envelope.object());
    check(!envelope.hasCode() || envelope.object());
    check(!envelope.object() || envelope.json());
    check(envelope.hasCode() || envelope.code().empty());
    check(envelope.data() == nullptr || envelope.object());
    if (envelope.json()) {
        check(envelope.parseError() == rapidjson::kParseErrorNone);
    } else {
        check(envelope.root().IsNull() && envelope.data() == nullptr);
        // no parser error only for a text refused before parsing
        check(envelope.parseError() != rapidjson::kParseErrorNone ||
              body.find('\0') != std::string::npos ||
              !base::jsonNestingWithin(body, base::kJsonDepthLimit));
    }

    checkMembers(envelope.root());
    if (const rapidjson::Value* payload = envelope.data()) {
        checkMembers(*payload);
        if (payload->IsArray()) {
            for (const rapidjson::Value& item : payload->GetArray()) {
                checkMembers(item);
            }
        }
    }

    const SignInAnswer answer = SignInAnswer::parse(body, DataUserInfo::Phone);
    check((answer.outcome == SignInAnswer::Outcome::Ignored) == !envelope.object());
    if (answer.outcome == SignInAnswer::Outcome::SignedIn) {
        check(envelope.success());
        check(answer.user.activation && answer.message.empty());
    }
    return 0;
}
