// Main thread only.
#pragma once

#include <string>

namespace smssdk {

// What the app initialised the kit with.
struct Initialisation {
    bool initialised = false;
    std::string appKey;
    std::string appSecret;
    bool readContacts = false;
};

// Stand-in for the SMS verification kit. It keeps what it is given, so that tests
// and the desktop program can see it; it never writes the credentials anywhere.
class SmsSdk {
public:
    static void init(const std::string& appKey, const std::string& appSecret, bool readContacts);

    static const Initialisation& initialisation();
    static void clearRecords();
};

}  // namespace smssdk
