/*
 * Checks the texts of the phone forms, posts sign-in, registration and password reset requests,
 * and has the SMS kit send and check codes. Registration and reset need a code accepted first:
 * commitCode() hands it to the kit, onComplete() marks it verified, and only then does
 * sendConfirmed() post. Sign-in and the confirmed requests share LoginCompletion::sm_requesting,
 * so while one is in flight another is dropped without a message.
 */
#include "account/PhoneSignIn.h"

#include <regex>
#include <utility>

#include "account/LoginCompletion.h"
#include "engine/actions/ActionFloat.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Node.h"
#include "engine/ui/MenuItemFont.h"
#include "engine/ui/MessageBox.h"
#include "net/Http.h"
#include "net/ServiceEnvelope.h"
#include "settings/Settings.h"
#include "store/DataUserInfo.h"

// Accepts 11 digits starting with 1, with or without two digits in front: 10000000000 and
// 8610000000000 pass, while 12 digits or any separator fail. The pattern is static, so it is
// compiled once.
bool IsPhoneNumber(const std::string& text) {
    static const std::regex kPhoneNumber(R"(^(\d{2})?1\d{10}$)", std::regex::ECMAScript);
    return std::regex_match(text, kPhoneNumber);
}

// Keeps the last 11 characters, which drops a two-digit prefix: 8610000000000 becomes 10000000000.
// Text of 11 characters or fewer comes back unchanged.
std::string smsPhoneNumber(const std::string& phone) {
    constexpr size_t kDigits = 11;
    return phone.size() > kDigits ? phone.substr(phone.size() - kDigits) : phone;
}

namespace {

const engine::Color3B kCountingColor{204, 204, 204};
const engine::Color3B kReadyColor{255, 255, 255};

void tell(const std::string& message) {
    engine::MessageBox::show(message, "");
}

// What registration and reset each send, and what their answers tell the user.
struct ConfirmedRequest {
    const char* path;
    Http::Parameters fields;
    const char* doneMessage;
    // told when the service says the number is already registered; nullptr: nothing
    const char* takenMessage;
};

ConfirmedRequest confirmedRequest(PhoneSignIn::Form form, const std::string& phone,
                                  const std::string& password) {
    if (form == PhoneSignIn::Form::Register) {
        Http::Parameters fields{
            {"authCode", phone},       {"authType", "mobile"}, {"authCredential", password},
            {"userType", "GAME_USER"}, {"loginName", phone},   {"userMobile", phone},
            {"userEmail", ""},         {"userName", phone},    {"userSex", "2"},
            {"userBirthday", ""},
        };
        return {"/user/auth/register.do", std::move(fields), "注册成功", "手机号已注册"};
    }
    return {"/game/user/updatePwd.do",
            {{"userMobile", phone}, {"userPwd", password}},
            "修改密码成功",
            nullptr};
}

}  // namespace

PhoneSignIn::PhoneSignIn(engine::Node& countdownHost) : m_countdownHost(countdownHost) {}

// The commit counts are left as they are, because an earlier commit may still be answered. Should
// that answer set m_codeVerified, the emptied m_lastPhone still matches no phone number in
// sendConfirmed().
void PhoneSignIn::reset() {
    LoginCompletion::sm_requesting = false;
    m_registerCountdown = 0;
    m_resetCountdown = 0;
    m_codeVerified = false;
    m_lastCode.clear();
    m_lastPhone.clear();
}

void PhoneSignIn::signIn(const std::string& phone, const std::string& password) {
    if (LoginCompletion::sm_requesting) {
        return;
    }
    if (phone.empty()) {
        tell("请输入账号密码");
        return;
    }
    if (password.empty()) {
        tell("请输入密码");
        return;
    }
    // Set before the post and cleared in both callbacks; a path that left it set would block later
    // phone requests.
    LoginCompletion::sm_requesting = true;
    LoginCompletion::sm_loginType = DataUserInfo::Phone;
    const Http::Parameters form{{"userMobile", phone}, {"userPwd", password}};
    Http::Post(
        Http::serviceBaseUrl() + "/user/jwt/access.do", &form,
        [](Http*, std::string body) {
            // The flag is cleared only after complete() returns, so no second phone request starts
            // while this answer is being handled.
            LoginCompletion::complete(body, DataUserInfo::Phone);
            LoginCompletion::sm_requesting = false;
        },
        [](Http*, std::string) {
            tell("网络异常");
            LoginCompletion::sm_requesting = false;
        },
        false);
}

void PhoneSignIn::sendConfirmed(Form form, const std::string& phone, const std::string& code,
                                const std::string& password) {
    if (LoginCompletion::sm_requesting) {
        return;
    }
    if (phone.empty()) {
        tell("请输入手机号");
        return;
    }
    if (!IsPhoneNumber(phone)) {
        tell("请输入合法手机号");
        return;
    }
    if (password.empty()) {
        tell("请输入密码");
        return;
    }
    if (code.empty()) {
        tell("请输入验证码");
        return;
    }
    // The verification belongs to the number it was committed with: after a code is accepted for
    // one phone, changing the phone text makes this check fail until a code is committed for the
    // new number.
    if (!m_codeVerified || phone != m_lastPhone) {
        tell("验证码错误");
        return;
    }
    LoginCompletion::sm_requesting = true;
    const ConfirmedRequest request = confirmedRequest(form, phone, password);
    Http::Post(
        Http::serviceBaseUrl() + request.path, &request.fields,
        [done = request.doneMessage, taken = request.takenMessage](Http*, std::string body) {
            LoginCompletion::sm_requesting = false;
            const net::ServiceEnvelope envelope(body);
            if (!envelope.object() || !envelope.hasSuccess()) {
                return;
            }
            if (envelope.success()) {
                tell(done);
            } else if (!envelope.hasCode()) {
                tell("未知错误");
            } else if (taken != nullptr && envelope.code() == "USER_ALREADY_EXIST") {
                tell(taken);
            }
        },
        [](Http*, std::string) { LoginCompletion::sm_requesting = false; }, false);
}

void PhoneSignIn::requestCode(Form form, const std::string& phone, engine::MenuItemFont* sendItem) {
    // Each form has its own counter, so a running registration countdown does not hold up a reset
    // code.
    int& countdown = form == Form::Register ? m_registerCountdown : m_resetCountdown;
    if (countdown != 0) {
        return;
    }
    if (!IsPhoneNumber(phone)) {
        tell("请输入合法手机号");
        return;
    }
    smssdk::SmsSdk::getCode(
        0, smsPhoneNumber(phone), settings::kSmsZone,
        form == Form::Register ? settings::kSmsRegisterTemplate : settings::kSmsResetTemplate);
    // Set at once rather than by the action's first step, so a second press straight after this
    // one is already refused.
    countdown = kCountdownSeconds;
    int* counter = &countdown;
    // Duration and start value are the same number, so the value falls by one per second. The cast
    // cuts off the fraction: 1.4 shows 1, while 0.9 gives 0, which restores the caption and allows
    // a new request. The callback keeps raw pointers to the counter and the item, so both must
    // live as long as the action runs.
    m_countdownHost.runAction(engine::ActionFloat::create(
        kCountdownSeconds, kCountdownSeconds, 0, [sendItem, counter](float value) {
            const int seconds = static_cast<int>(value);
            if (seconds != 0) {
                sendItem->setString("重新发送(" + std::to_string(seconds) + ")");
                sendItem->getLabel()->setColor(kCountingColor);
            } else {
                sendItem->setString("重新发送");
                sendItem->getLabel()->setColor(kReadyColor);
            }
            *counter = seconds;
        }));
}

void PhoneSignIn::commitCode(const std::string& phone, const std::string& code) {
    if (!IsPhoneNumber(phone)) {
        return;
    }
    // A pair already committed is not sent again, so repeating it does not clear a verification it
    // has earned.
    if (code == m_lastCode && phone == m_lastPhone) {
        return;
    }
    m_lastCode = code;
    m_lastPhone = phone;
    // Counted before the kit is called, so an answer cannot be counted ahead of its commit.
    // Clearing m_codeVerified here makes the new pair earn its own acceptance.
    m_codeCommits.with([this](CodeCommits& commits) {
        ++commits.made;
        m_codeVerified = false;
    });
    smssdk::SmsSdk::commitCode(smsPhoneNumber(phone), settings::kSmsZone, code);
}

void PhoneSignIn::onComplete(smssdk::SMSSDKActionType action) {
    if (action != smssdk::kCommitVerificationCode) {
        return;
    }
    m_codeCommits.with([this](CodeCommits& commits) {
        ++commits.answered;
        // Only the answer that brings the counts level may verify. With two commits made, the
        // first answer gives 1 of 2 and is ignored; the second gives 2 of 2 and counts. This
        // relies on answers arriving in commit order.
        if (commits.answered == commits.made) {
            m_codeVerified = true;
        }
    });
}

// m_codeVerified needs no change here: commitCode() has already cleared it, so a refused code
// stays unverified.
void PhoneSignIn::onError(smssdk::SMSSDKActionType action) {
    if (action == smssdk::kCommitVerificationCode) {
        // counted, so that the answers after it are matched with their own commits
        m_codeCommits.with([](CodeCommits& commits) { ++commits.answered; });
    }
}
