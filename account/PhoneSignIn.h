// Main thread only, except onComplete and onError (the SMS kit's thread); the requests'
// answers arrive on worker threads and touch only the sign-in flags and the message box.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/Guarded.h"
#include "kits/SmsSdk.h"

namespace engine {
class MenuItemFont;
class Node;
}  // namespace engine

// The whole text is an optional two-digit country prefix, then 1 and ten digits.
bool IsPhoneNumber(const std::string& text);

// What goes to the SMS kit for a phone number: its last 11 characters.
std::string smsPhoneNumber(const std::string& phone);

// The phone way into the app behind the login scene's panels: the sign-in request, the SMS
// codes of registration and password reset with their resend countdowns, the check of a
// code, and the registration and reset requests with what they tell the user. The scene
// reads its fields and hands their texts over.
class PhoneSignIn {
public:
    // the two forms that ask for an SMS code
    enum class Form { Register, Reset };

    static constexpr int kCountdownSeconds = 60;

    // The countdowns run as actions of `countdownHost`, which outlives this object.
    explicit PhoneSignIn(engine::Node& countdownHost);
    PhoneSignIn(const PhoneSignIn&) = delete;
    PhoneSignIn& operator=(const PhoneSignIn&) = delete;

    // As a new login scene starts: no request in flight, nothing counting down, no code.
    void reset();

    // The sign-in request; its answer goes to the login completion.
    void signIn(const std::string& phone, const std::string& password);
    // Registration or reset, once the fields pass their checks and the code is confirmed
    // for this phone.
    void sendConfirmed(Form form, const std::string& phone, const std::string& code,
                       const std::string& password);
    // Asks the kit for a code unless the form's countdown runs; `sendItem` counts down.
    void requestCode(Form form, const std::string& phone, engine::MenuItemFont* sendItem);
    // Sends a new (code, phone) pair for checking; the same pair again is not sent.
    void commitCode(const std::string& phone, const std::string& code);

    // SMS kit thread
    void onComplete(smssdk::SMSSDKActionType action);
    void onError(smssdk::SMSSDKActionType action);

    // seconds before the form may request another code; 0 = may request
    int countdown(Form form) const {
        return form == Form::Register ? m_registerCountdown : m_resetCountdown;
    }
    bool codeVerified() const { return m_codeVerified; }

private:
    engine::Node& m_countdownHost;
    std::string m_lastCode;
    std::string m_lastPhone;
    // the kit has confirmed the latest commit (m_lastCode for m_lastPhone)
    std::atomic<bool> m_codeVerified{false};
    // The code commits made and answered. The kit answers one handler's commits one at a
    // time in the order made, so the answer whose number is that of the latest commit is
    // its answer; an earlier commit's answer confirms nothing.
    struct CodeCommits {
        std::uint64_t made = 0;
        std::uint64_t answered = 0;
    };
    base::Guarded<CodeCommits> m_codeCommits;
    int m_registerCountdown = 0;
    int m_resetCountdown = 0;
};
