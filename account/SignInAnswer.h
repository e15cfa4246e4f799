// Any thread.
#pragma once

#include <string>

#include "store/DataUserInfo.h"

// The web service's answer to a sign-in, as the login completion reads it.
struct SignInAnswer {
    enum class Outcome {
        Ignored,   // not JSON, or not an object: nothing happens
        SignedIn,  // "success" true with "data"."user" and "data"."token"
        Refused,   // anything else: `message` is what the user is shown, maybe nothing
    };

    // `loginType` goes into the user record as the way the user signed in.
    static SignInAnswer parse(const std::string& body, DataUserInfo::LoginType loginType);

    Outcome outcome = Outcome::Ignored;
    // signed in: the user as the answer gives it, signed in, without a head picture yet
    DataUserInfo user;
    // "data"."user"."headImg", empty when null or missing
    std::string headImg;
    std::string message;
};

// Where the head picture is fetched from: empty when there is none or its extension is not
// jpg, jpeg or png; an address without "http" is taken relative to the service.
std::string headImageUrl(const std::string& headImg, const std::string& serviceBaseUrl);
