// Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace engine {
class Dictionary;
}

namespace sharesdk {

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

// Stand-in for the sign-in kit. It keeps what it is given, so that tests and the
// desktop program can see it; it never writes the credentials anywhere.
class ShareSdk {
public:
    // `config` maps a platform type number (as decimal text) to a dictionary of texts.
    static void registerAppAndSetPlatformConfig(const std::string& appKey,
                                                const std::string& appSecret,
                                                engine::Dictionary* config);

    static const Registration& registration();
    static void clearRecords();
};

}  // namespace sharesdk
