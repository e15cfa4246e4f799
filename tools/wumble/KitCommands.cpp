/*
 * Puts the terminal behind the SMS and sign-in kits: two callbacks issue and check the codes, and
 * sign-in requests are answered with fixed demo identities. One command goes through ready, run
 * and settled in that order; for a verify, run notes how many checks the SMS provider has answered
 * and settled waits for that count to grow. The kit calls the provider on its own thread while the
 * main thread reads it, so the fields that change sit behind a mutex.
 */
#include "KitCommands.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Command.h"
#include "Console.h"
#include "engine/core/Director.h"
#include "engine/ui/EditBox.h"
#include "kits/ShareSdk.h"
#include "kits/SmsSdk.h"

namespace {

struct DemoIdentity {
    const char* name;
    sharesdk::Identity identity;
};

// The position in the list is the number the user picks, so reordering it changes what a script's
// pick means. A platform other than kWeChat gets the Weibo pair, as in platformName.
std::vector<DemoIdentity> demoIdentities(sharesdk::C2DXPlatType platform) {
    if (platform == sharesdk::kWeChat) {
        return {
            {"小明",
             {{{"openid", "wx-openid-xiaoming"}, {"nickname", "小明"}},
              {{"userID", "wx-openid-xiaoming"},
               {"token", "wx-token-xiaoming"},
               {"userName", "小明"},
               {"userIcon", ""},
               {"unionID", "wx-union-xiaoming"}}}},
            {"小红",
             {{{"openid", "wx-openid-xiaohong"}, {"nickname", "小红"}},
              {{"userID", "wx-openid-xiaohong"},
               {"token", "wx-token-xiaohong"},
               {"userName", "小红"},
               {"userIcon", ""},
               {"unionID", "wx-union-xiaohong"}}}},
        };
    }
    return {
        {"微博小明",
         {{{"idstr", "1000000001"}},
          {{"userID", "1000000001"},
           {"token", "wb-token-1"},
           {"userName", "微博小明"},
           {"userGender", "m"},
           {"userIcon", ""}}}},
        {"微博小红",
         {{{"idstr", "1000000002"}},
          {{"userID", "1000000002"},
           {"token", "wb-token-2"},
           {"userName", "微博小红"},
           {"userGender", "f"},
           {"userIcon", ""}}}},
    };
}

const char* platformName(sharesdk::C2DXPlatType platform) {
    return platform == sharesdk::kWeChat ? "WeChat" : "Weibo";
}

// The SMS service behind the kit: the local service's record, the text shown in the terminal.
class DesktopSmsProvider : public smssdk::SmsProvider {
public:
    explicit DesktopSmsProvider(const KitCommands::Setup& setup)
        : m_issue(setup.issueCode), m_confirm(setup.confirmCode) {}

    bool sendCode(const std::string& phone, const std::string&, const std::string& templateCode,
                  std::string& result) override {
        // Called before the lock is taken, so hasCode on the main thread is not held up while the
        // service makes the code.
        const std::string code = m_issue(phone, templateCode);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A second SMS before a verify overwrites the first code, so the newest is the one
            // typed.
            m_lastCode = code;
        }
        say("SMS to " + phone + ": your verification code is " + code);
        result = "sent";
        return true;
    }
    bool verifyCode(const std::string& phone, const std::string&, const std::string& code,
                    std::string& result) override {
        const bool ok = m_confirm(phone, code);
        result = ok ? "verified" : "wrong code";
        say("SMS service: the code for " + phone + (ok ? " is right" : " is wrong"));
        std::lock_guard<std::mutex> lock(m_mutex);
        // Wrong codes count too, since settled waits for an answer and not for a right one. The
        // count grows before the return, so the main thread can see it before the kit has the
        // result.
        ++m_answers;
        return ok;
    }
    // The code the last SMS brought, once; empty when none came since.
    std::string takeCode() {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The exchange empties the member under the same lock, so hasCode turns false and the next
        // verify needs a new SMS.
        return std::exchange(m_lastCode, std::string());
    }
    bool hasCode() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_lastCode.empty();
    }
    // How many codes the service has checked.
    int answers() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_answers;
    }

private:
    std::function<std::string(const std::string&, const std::string&)> m_issue;
    std::function<bool(const std::string&, const std::string&)> m_confirm;
    // Guards m_lastCode and m_answers; mutable because the const readers lock it too.
    mutable std::mutex m_mutex;
    std::string m_lastCode;
    int m_answers = 0;
};

std::shared_ptr<DesktopSmsProvider> g_sms;
// the SMS service's answers before the last verify
int g_answersBefore = 0;
bool g_answerSeen = false;

}  // namespace

void KitCommands::install(Setup setup) {
    // With either callback missing no provider is installed; a null g_sms is what ready, run and
    // settled test for.
    if (setup.issueCode && setup.confirmCode) {
        g_sms = std::make_shared<DesktopSmsProvider>(setup);
        smssdk::SmsSdk::setProvider(g_sms);
    }
    sharesdk::ShareSdk::setPromptListener([](const sharesdk::PendingAuthorisation& asked) {
        std::string line = std::string(platformName(asked.platform)) + " asks who signs in:";
        int number = 1;
        for (const DemoIdentity& demo : demoIdentities(asked.platform)) {
            line += " pick " + std::to_string(number++) + " (" + demo.name + "),";
        }
        say(line + " or pick cancel");
    });
}

void KitCommands::uninstall() {
    // Both kits lose their hooks first and are then waited for; g_sms is let go last, so this
    // reference outlives the waits.
    sharesdk::ShareSdk::setPromptListener(nullptr);
    smssdk::SmsSdk::setProvider(nullptr);
    sharesdk::ShareSdk::waitIdle();
    smssdk::SmsSdk::waitIdle();
    g_sms.reset();
}

bool KitCommands::ready(const Command& command) {
    // Kinds other than Pick fall through to the verify test, while run takes kinds other than
    // Verify for a pick, so callers must pass just these two.
    if (command.kind == Command::Kind::Pick) {
        return !sharesdk::ShareSdk::pending().empty();
    }
    // without the local service no SMS comes: the verify fails at once, saying so
    return !g_sms || g_sms->hasCode();
}

bool KitCommands::run(const Command& command) {
    if (command.kind == Command::Kind::Verify) {
        if (!g_sms) {
            say("no SMS service behind the kit: the local service sends the codes");
            return false;
        }
        // Tested before takeCode, which uses the code up: a verify refused for lack of focus
        // leaves the code for another try.
        if (engine::EditBox::getFocused() == nullptr) {
            say("no edit box has the focus: tap the code's field first");
            return false;
        }
        // Read before the return key is pressed, because the check may then finish on the kit's
        // thread at any moment; a count read later could already include it, and settled would
        // wait for one more.
        g_answersBefore = g_sms->answers();
        g_answerSeen = false;
        engine::EditBox::typeText(g_sms->takeCode());
        engine::EditBox::pressReturnOnFocused();
        return true;
    }
    const auto pending = sharesdk::ShareSdk::pending();
    if (pending.empty()) {
        say("the sign-in kit asks nobody now");
        return false;
    }
    // With several requests waiting, the last in the list is answered and the others are left
    // alone.
    const sharesdk::PendingAuthorisation asked = pending.back();
    if (command.text == "cancel") {
        sharesdk::ShareSdk::refuse(asked.requestId);
        return true;
    }
    const auto identities = demoIdentities(asked.platform);
    // The lower bound is tested before the cast, which would turn a negative number into a huge
    // one. With two identities, 1 and 2 pass, and 2 picks index 1.
    if (command.number < 1 || static_cast<size_t>(command.number) > identities.size()) {
        say("pick 1 to " + std::to_string(identities.size()) + ", or pick cancel");
        return false;
    }
    const DemoIdentity& chosen = identities[static_cast<size_t>(command.number) - 1];
    say("signing in to " + std::string(platformName(asked.platform)) + " as " + chosen.name);
    sharesdk::ShareSdk::approve(asked.requestId, chosen.identity);
    return true;
}

bool KitCommands::settled(const Command& command) {
    if (command.kind != Command::Kind::Verify || !g_sms) {
        return true;
    }
    // the kit hands its answer to the main thread just after the service has checked the
    // code: a frame later, that hand-over has been made
    if (g_sms->answers() <= g_answersBefore) {
        // With 2 checks counted before the verify, 2 still means waiting and 3 is the new answer.
        return false;
    }
    if (!g_answerSeen) {
        // The first sighting just sets the flag. An empty queue at this moment may mean that the
        // answer has not been queued yet, so the queue is asked from the next call on.
        g_answerSeen = true;
        return false;
    }
    return engine::Director::getInstance()->getScheduler()->pendingMainThreadFunctions() == 0;
}

void KitCommands::reportUnready(const Command& command) {
    say(command.kind == Command::Kind::Pick
            ? "the sign-in kit asked nobody (tap 微信 or 微博 first)"
            : "no SMS brought a code (tap 发送验证码 first), or the service did not check it");
}
