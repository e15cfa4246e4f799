// Any thread; scene changes are handed to the main thread.
#pragma once

#include <atomic>
#include <string>

#include "kits/ShareSdk.h"
#include "store/DataUserInfo.h"

// How every sign-in ends: the web service's answer becomes the stored, signed-in user and
// the request token, and the app moves on to the card game; and the WeChat and Weibo way
// there through the sign-in kit.
class LoginCompletion {
public:
    // Main thread: asks the kit for the platform's user.
    static void startExternalSignIn(sharesdk::C2DXPlatType platform);
    // Kit thread: the kit's answer.
    static void externalUserAnswered(int requestId, sharesdk::C2DXResponseState state,
                                     sharesdk::C2DXPlatType platform,
                                     const sharesdk::Fields& userInfo);
    // The "data" text sent to the service for the platform, from the kit's user information
    // (as JSON text) and its authorisation. Empty when the user information is no JSON object.
    static std::string externalData(sharesdk::C2DXPlatType platform,
                                    const std::string& userInfoJson,
                                    const sharesdk::Fields& authInfo);

    // Any thread: a sign-in answer of the web service to a request of that login type.
    static void complete(const std::string& answer, DataUserInfo::LoginType loginType);

    // a phone, registration or reset request is in flight: no WeChat or Weibo sign-in starts
    // meanwhile
    static std::atomic<bool> sm_requesting;
    // how the user last started signing in: DataUserInfo::LoginType. Each request's answer
    // carries its own.
    static std::atomic<int> sm_loginType;

    LoginCompletion() = delete;
};
