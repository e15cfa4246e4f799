/*
 * Keeps authorisation requests and their results in memory and answers them through callbacks.
 * getUserInfo files a request under a new id and tells the prompt listener; the request then waits
 * until approve or refuse takes it out and posts the answer to the kit's thread. An approval also
 * stores the platform's auth info, which isAuthorizedValid and getAuthInfo consult until
 * cancelAuthorize or clearRecords removes it. The state is one shared object with a mutex, and
 * callbacks are made with that mutex released.
 */
#include "kits/ShareSdk.h"

#include <map>
#include <mutex>

#include "engine/core/Value.h"
#include "kits/KitThread.h"

namespace sharesdk {

namespace {

struct Request {
    C2DXPlatType platform;
    UserResultHandler handler;
};

struct State {
    std::mutex mutex;
    Registration registration;
    std::vector<std::string> calls;
    std::map<int, Request> pending;
    std::map<C2DXPlatType, Fields> authorisations;
    std::function<void(const PendingAuthorisation&)> promptListener;
    int lastRequestId = 0;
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

// The caller must hold the mutex. An entry is the call and the platform's number, in the form
// "getUserInfo 1".
void record(State& s, const char* call, C2DXPlatType platform) {
    s.calls.push_back(std::string(call) + " " + std::to_string(platform));
}

// Takes the pending request; false when there is none of that id.
bool take(int requestId, Request& request) {
    // Finding and erasing happen under one lock, so of two answers to the same id only the first
    // gets the request.
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.pending.find(requestId);
    if (it == s.pending.end()) {
        return false;
    }
    request = it->second;
    s.pending.erase(it);
    return true;
}

void answer(int requestId, const Request& request, C2DXResponseState responseState,
            Fields userInfo) {
    // Captured by value, since the caller's Request is a local that may be gone when the work
    // runs.
    kitThread().post([requestId, request, responseState, userInfo = std::move(userInfo)] {
        if (request.handler != nullptr) {
            request.handler(requestId, responseState, request.platform, userInfo);
        }
    });
}

}  // namespace

// The first match wins; a missing key and an empty value both give an empty text.
std::string fieldOf(const Fields& fields, const std::string& key) {
    for (const auto& [name, value] : fields) {
        if (name == key) {
            return value;
        }
    }
    return {};
}

void ShareSdk::registerAppAndSetPlatformConfig(const std::string& appKey,
                                               const std::string& appSecret,
                                               engine::Dictionary* config) {
    // Built in full before the lock is taken and then moved in, so a second registration replaces
    // the first instead of adding to it.
    Registration registration;
    registration.registered = true;
    registration.appKey = appKey;
    registration.appSecret = appSecret;
    if (config != nullptr) {
        for (const auto& [platformType, value] : config->entries()) {
            // A platform whose value is not a dictionary is still listed, with no settings; a
            // setting that is not a String is kept as an empty text.
            PlatformConfig platform{platformType, {}};
            if (auto* settings = dynamic_cast<engine::Dictionary*>(value)) {
                for (const auto& [key, setting] : settings->entries()) {
                    auto* text = dynamic_cast<engine::String*>(setting);
                    platform.settings.emplace_back(key, text != nullptr ? text->getString() : "");
                }
            }
            registration.platforms.push_back(std::move(platform));
        }
    }
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.registration = std::move(registration);
}

bool ShareSdk::isAuthorizedValid(C2DXPlatType platform) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    record(s, "isAuthorizedValid", platform);
    return s.authorisations.count(platform) != 0;
}

void ShareSdk::cancelAuthorize(C2DXPlatType platform) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    record(s, "cancelAuthorize", platform);
    s.authorisations.erase(platform);
}

int ShareSdk::getUserInfo(C2DXPlatType platform, UserResultHandler handler) {
    State& s = state();
    PendingAuthorisation asked;
    std::function<void(const PendingAuthorisation&)> listener;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        record(s, "getUserInfo", platform);
        // Ids start at 1 and rise by one. An existing authorisation does not spare the request.
        asked = PendingAuthorisation{++s.lastRequestId, platform};
        s.pending[asked.requestId] = Request{platform, handler};
        listener = s.promptListener;
    }
    // The listener was copied and is called without the lock, since it may call approve or refuse
    // at once and those take the same mutex.
    if (listener) {
        listener(asked);
    }
    return asked.requestId;
}

Fields ShareSdk::getAuthInfo(C2DXPlatType platform) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.authorisations.find(platform);
    return it != s.authorisations.end() ? it->second : Fields();
}

void ShareSdk::setPromptListener(std::function<void(const PendingAuthorisation&)> listener) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.promptListener = std::move(listener);
}

std::vector<PendingAuthorisation> ShareSdk::pending() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<PendingAuthorisation> found;
    for (const auto& [id, request] : s.pending) {
        found.push_back(PendingAuthorisation{id, request.platform});
    }
    return found;
}

bool ShareSdk::approve(int requestId, const Identity& identity) {
    Request request{};
    if (!take(requestId, request)) {
        return false;
    }
    {
        // Stored before the answer is posted, so the handler can already find the authorisation,
        // unless it was cancelled meanwhile.
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.authorisations[request.platform] = identity.authInfo;
    }
    answer(requestId, request, kResponseSuccess, identity.userInfo);
    return true;
}

bool ShareSdk::refuse(int requestId, C2DXResponseState responseState) {
    Request request{};
    if (!take(requestId, request)) {
        return false;
    }
    // An earlier authorisation of the platform is left as it is; the handler gets no user fields.
    answer(requestId, request, responseState, {});
    return true;
}

void ShareSdk::waitIdle() {
    kitThread().waitIdle();
}

const Registration& ShareSdk::registration() {
    return state().registration;
}

std::vector<std::string> ShareSdk::calls() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.calls;
}

void ShareSdk::clearRecords() {
    // Lets answers already posted run first, and before locking: their handlers may call ShareSdk
    // methods that need the mutex.
    waitIdle();
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.registration = Registration();
    s.calls.clear();
    // Requests dropped here are never answered. lastRequestId is kept, so an old id cannot match a
    // new request, and the prompt listener stays too.
    s.pending.clear();
    s.authorisations.clear();
}

}  // namespace sharesdk
