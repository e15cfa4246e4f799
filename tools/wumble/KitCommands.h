// Main thread only, except the SMS stand-in's provider, which the kit calls on its thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Director;
}

// The desktop program's commands for signing in: the login scene driven through its own
// buttons and fields, the sign-in kit's person picking a demo identity, and the SMS kit's
// codes obtained from the local service and shown in the terminal, as a phone would.
class AccountCommands {
public:
    struct Setup {
        // the account "login demo" signs in with
        std::string demoMobile;
        std::string demoPassword;
        // the local service's SMS record; empty when the service is not embedded
        std::function<std::string(const std::string& phone, const std::string& templateCode)>
            issueCode;
        std::function<bool(const std::string& phone, const std::string& code)> confirmCode;
        // runs once a command's sign-in has completed
        std::function<void()> signedIn;
    };

    static void install(Setup setup);
    static void uninstall();

    static bool isAccountVerb(const std::string& verb);
    // False, with the reason, for a line that is none of these commands.
    static bool check(const std::vector<std::string>& words, std::string& error);
    static void run(const std::vector<std::string>& words);
    // The line as the program echoes it: passwords as "***".
    static std::string echo(const std::string& line);

    // DIR/LoginScene-<panel>.png for the login scene's four panels when it runs, and
    // DIR/PersonalCenter.png of whoever is signed in; the first scene runs again afterwards.
    static bool writeSnapshots(engine::Director& director, const std::string& folder);
};
