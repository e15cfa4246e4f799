/*
 * Runs requests to send or check an SMS code on one kit thread, away from the caller's. getCode
 * and commitCode fill a Request; submit records it, notes the provider and handler of that moment
 * and posts the work, and tellHandler delivers the outcome. The threads share one State under its
 * mutex, which is released while the provider or handler runs. Posted work holds a plain pointer
 * to the handler, so removeHandler has to come before the handler is destroyed.
 */
#include "kits/SmsSdk.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "kits/KitThread.h"

namespace smssdk {

namespace {

struct State {
    std::mutex mutex;
    // Signalled after each answer; removeHandler sleeps on it until `answering` is no longer its
    // handler.
    std::condition_variable answered;
    Initialisation initialisation;
    SMSSDKHandler* handler = nullptr;
    SMSSDKHandler* answering = nullptr;  // the handler an answer runs on now
    std::shared_ptr<SmsProvider> provider;
    std::vector<Request> requests;
};

// never destroyed: the kit's thread may still answer while statics go at exit
State& state() {
    static auto* s = new State();
    return *s;
}

kits::KitThread& kitThread() {
    static kits::KitThread thread;
    return thread;
}

// An answer goes to the handler that was set when its request was made, while it is still
// the handler: a handler set since has made none of the requests before it.
void tellHandler(SMSSDKHandler* asker, SMSSDKActionType action, bool ok,
                 const std::string& result) {
    State& s = state();
    SMSSDKHandler* handler = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        handler = s.handler == asker ? asker : nullptr;
        // Set under the same lock as the check above, so removeHandler either clears the handler
        // before it is picked or finds it here and waits.
        s.answering = handler;
    }
    // Called without the mutex, which is not recursive: an answer may call back into the kit, for
    // instance to make the next request.
    if (handler != nullptr) {
        if (ok) {
            handler->onComplete(action, result);
        } else {
            handler->onError(action, result);
        }
    }
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.answering = nullptr;
    }
    s.answered.notify_all();
}

void submit(Request request) {
    State& s = state();
    std::shared_ptr<SmsProvider> provider;
    SMSSDKHandler* asker = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.requests.push_back(request);
        // Taken now, not when the work runs: a provider set later serves later requests only, and
        // the shared pointer keeps this one alive until its work is done.
        provider = s.provider;
        asker = s.handler;
    }
    kitThread().post([request = std::move(request), provider = std::move(provider), asker] {
        std::string result = "no SMS service";
        bool ok = false;
        if (provider) {
            ok = request.action == kGetVerificationCode
                     ? provider->sendCode(request.phone, request.zone, request.templateCode, result)
                     : provider->verifyCode(request.phone, request.zone, request.code, result);
        }
        tellHandler(asker, request.action, ok, result);
    });
}

}  // namespace

void SmsSdk::init(const std::string& appKey, const std::string& appSecret, bool readContacts) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.initialisation = Initialisation{true, appKey, appSecret, readContacts};
}

void SmsSdk::setHandler(SMSSDKHandler* handler) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.handler = handler;
}

void SmsSdk::removeHandler(SMSSDKHandler* handler) {
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    // A handler set in the meantime stays, but the wait below still covers an answer running on
    // the old one.
    if (s.handler == handler) {
        s.handler = nullptr;
    }
    // Here the caller may be inside the running answer, and waiting for that to end would never
    // finish.
    if (kitThread().isCurrent()) {
        return;
    }
    s.answered.wait(lock, [&] { return s.answering != handler; });
}

void SmsSdk::getCode(int codeType, const std::string& phone, const std::string& zone,
                     const std::string& templateCode) {
    Request request;
    request.action = kGetVerificationCode;
    request.codeType = codeType;
    request.phone = phone;
    request.zone = zone;
    request.templateCode = templateCode;
    submit(std::move(request));
}

void SmsSdk::commitCode(const std::string& phone, const std::string& zone,
                        const std::string& code) {
    Request request;
    request.action = kCommitVerificationCode;
    request.phone = phone;
    request.zone = zone;
    request.code = code;
    submit(std::move(request));
}

void SmsSdk::setProvider(std::shared_ptr<SmsProvider> provider) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.provider = std::move(provider);
}

void SmsSdk::waitIdle() {
    kitThread().waitIdle();
}

const Initialisation& SmsSdk::initialisation() {
    return state().initialisation;
}

std::vector<Request> SmsSdk::requests() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.requests;
}

void SmsSdk::clearRecords() {
    // Waits before locking: queued answers need the same mutex in tellHandler and could not finish
    // while it was held. The handler and provider stay set.
    waitIdle();
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.initialisation = Initialisation();
    s.requests.clear();
}

}  // namespace smssdk
