// Any thread. Answers to getUserInfo run on the kit's own thread.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Dictionary;
}

namespace sharesdk {

// The kit's platform type numbers.
using C2DXPlatType = int;
inline constexpr C2DXPlatType kSinaWeibo = 1;
inline constexpr C2DXPlatType kWeChat = 22;

// How an authorisation ended; 1 is success.
enum C2DXResponseState : int {
    kResponseBegin = 0,
    kResponseSuccess = 1,
    kResponseFail = 2,
    kResponseCancel = 3,
};

// A flat dictionary of texts, in the order the kit gives them.
using Fields = std::vector<std::pair<std::string, std::string>>;
// The text under `key`, or empty.
std::string fieldOf(const Fields& fields, const std::string& key);

// The answer to getUserInfo: request id, state, platform and the platform's user information.
using UserResultHandler = void (*)(int requestId, C2DXResponseState state, C2DXPlatType platform,
                                   const Fields& userInfo);

// One sign-in platform as the app configured it: the platform's type number and
// its settings, in the order given.
struct PlatformConfig {
    std::string platformType;
    std::vector<std::pair<std::string, std::string>> settings;
};

// What the app registered with the kit.
struct Registration {
    bool registered = false;
    std::string appKey;
    std::string appSecret;
    std::vector<PlatformConfig> platforms;
};

// An account of a platform as the person picks it: what getUserInfo answers and what
// getAuthInfo reads afterwards ("userID", "token", "userName", "userGender", "userIcon",
// "unionID").
struct Identity {
    Fields userInfo;
    Fields authInfo;
};

// An authorisation the app asked for that the person has not answered yet.
struct PendingAuthorisation {
    int requestId = 0;
    C2DXPlatType platform = 0;
};

// Stand-in for the sign-in kit. The app asks for a platform's user; the person (a test,
// or the desktop program's user) approves with an identity or refuses, and the kit
// answers the app's handler on its own thread. It keeps what it is given, so that tests
// and the desktop program can see it; it never writes the credentials anywhere.
class ShareSdk {
public:
    // `config` maps a platform type number (as decimal text) to a dictionary of texts.
    // Main thread (it reads engine values).
    static void registerAppAndSetPlatformConfig(const std::string& appKey,
                                                const std::string& appSecret,
                                                engine::Dictionary* config);

    static bool isAuthorizedValid(C2DXPlatType platform);
    static void cancelAuthorize(C2DXPlatType platform);
    // Asks the person to authorise the app on the platform; the handler hears the outcome
    // later on the kit's thread. Answers the request id.
    static int getUserInfo(C2DXPlatType platform, UserResultHandler handler);
    // The current authorisation of the platform; empty when there is none.
    static Fields getAuthInfo(C2DXPlatType platform);

    // The person's side. The listener hears of each new request, on the asking thread.
    static void setPromptListener(std::function<void(const PendingAuthorisation&)> listener);
    static std::vector<PendingAuthorisation> pending();
    // The person signs in as `identity`: the platform is authorised and the handler hears
    // success. False when no such request is pending.
    static bool approve(int requestId, const Identity& identity);
    // The person gives up (or the platform fails): the handler hears `state`.
    static bool refuse(int requestId, C2DXResponseState state = kResponseCancel);

    // Returns once every answer given so far has reached its handler.
    static void waitIdle();

    static const Registration& registration();
    // "cancelAuthorize 22", "getUserInfo 1", ... in the order called.
    static std::vector<std::string> calls();
    // Forgets the registration, the calls, the requests and the authorisations.
    static void clearRecords();
};

}  // namespace sharesdk
