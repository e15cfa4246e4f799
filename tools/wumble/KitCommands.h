// Main thread only, except the SMS stand-in's provider, which the kit calls on its thread.
#pragma once

#include <functional>
#include <string>

struct Command;

// What no tap on the phone's screen can do when signing in: the SMS service behind the SMS
// kit (its codes from the local service, shown in the terminal as the phone shows an SMS) and
// the person the sign-in kit asks, who picks a demo identity or gives up.
class KitCommands {
public:
    struct Setup {
        // the local service's SMS record; empty when the service is not embedded
        std::function<std::string(const std::string& phone, const std::string& templateCode)>
            issueCode;
        std::function<bool(const std::string& phone, const std::string& code)> confirmCode;
    };

    static void install(Setup setup);
    static void uninstall();

    // Whether the command can be done now: verify once an SMS has brought a code, pick once
    // the sign-in kit asks somebody.
    static bool ready(const Command& command);
    // Does it; false, having said why, when it cannot.
    static bool run(const Command& command);
    // After a verify: the SMS service has answered whether the code is right.
    static bool settled(const Command& command);
    // Says what was missing when the command never became ready or never settled.
    static void reportUnready(const Command& command);
};
