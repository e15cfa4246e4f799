// Any thread. The handler hears the answers on the kit's own thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace smssdk {

// What an answer is about.
enum SMSSDKActionType : int {
    kGetVerificationCode = 1,
    kCommitVerificationCode = 2,
};

// Hears how the kit's requests ended, on the kit's thread.
class SMSSDKHandler {
public:
    virtual ~SMSSDKHandler() = default;
    virtual void onComplete(SMSSDKActionType action, const std::string& result) = 0;
    virtual void onError(SMSSDKActionType action, const std::string& result) = 0;
};

// Who sends and checks the codes behind the kit (the SMS service). Called on the kit's
// thread; `result` is the text the handler hears.
class SmsProvider {
public:
    virtual ~SmsProvider() = default;
    virtual bool sendCode(const std::string& phone, const std::string& zone,
                          const std::string& templateCode, std::string& result) = 0;
    virtual bool verifyCode(const std::string& phone, const std::string& zone,
                            const std::string& code, std::string& result) = 0;
};

// What the app initialised the kit with.
struct Initialisation {
    bool initialised = false;
    std::string appKey;
    std::string appSecret;
    bool readContacts = false;
};

// One request of the app, as the kit received it.
struct Request {
    SMSSDKActionType action = kGetVerificationCode;
    int codeType = 0;
    std::string phone;
    std::string zone;
    std::string templateCode;  // getCode
    std::string code;          // commitCode
};

// Stand-in for the SMS verification kit: requests go to the provider on the kit's thread,
// one at a time in the order made, and their outcome to the handler that made them (the
// handler set at the time), unless another has been set since. Without a provider every
// request fails. It keeps what
// it is given, so that tests and the desktop program can see it; it never writes the
// credentials anywhere.
class SmsSdk {
public:
    static void init(const std::string& appKey, const std::string& appSecret, bool readContacts);

    // Replaces the handler; null removes it.
    static void setHandler(SMSSDKHandler* handler);
    // Forgets the handler when it is this one, and returns once no answer to it is running
    // (unless called from that answer).
    static void removeHandler(SMSSDKHandler* handler);

    static void getCode(int codeType, const std::string& phone, const std::string& zone,
                        const std::string& templateCode);
    static void commitCode(const std::string& phone, const std::string& zone,
                           const std::string& code);

    static void setProvider(std::shared_ptr<SmsProvider> provider);
    // Returns once every request so far has been answered.
    static void waitIdle();

    static const Initialisation& initialisation();
    static std::vector<Request> requests();
    static void clearRecords();
};

}  // namespace smssdk
