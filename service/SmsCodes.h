// Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "base/Guarded.h"

namespace service {

// The service's record of SMS verification codes: one code per phone, sent with an SMS
// template (what it is for), valid for a while and for a few tries; a phone whose code was
// confirmed counts as confirmed for ten minutes, for one use of that template's kind (one
// registration, or one password change). Phones are compared by their last 11 characters,
// as the app's SMS kit sends them.
class SmsCodes {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    struct Settings {
        std::chrono::seconds codeLifetime{300};
        std::chrono::seconds confirmationLifetime{600};
        int tries = 5;
    };

    SmsCodes();
    explicit SmsCodes(Settings settings, Clock clock = nullptr);

    // A new six-digit code for the phone, sent with `templateCode`; an earlier one no longer
    // counts.
    std::string issue(const std::string& phone, const std::string& templateCode);
    // The phone's code, unexpired and with tries left: the phone is confirmed for the code's
    // template (in place of any earlier confirmation) and the code used up. A wrong code
    // uses up a try.
    bool confirm(const std::string& phone, const std::string& code);
    // The phone holds an unused, unexpired confirmation of a code sent with `templateCode`.
    bool isConfirmed(const std::string& phone, const std::string& templateCode) const;
    // Runs `use` only when the phone holds such a confirmation and no other use of it is
    // running, as one step with spending it: a use that answers true spends it, one that
    // answers false leaves it. False when `use` did not run. `use` runs without the lock.
    bool useConfirmation(const std::string& phone, const std::string& templateCode,
                         const std::function<bool()>& use);
    // The phone's confirmation, of whatever template, is gone.
    void consume(const std::string& phone);

    static std::string phoneKey(const std::string& phone);

private:
    struct Entry {
        std::string code;
        std::string codeTemplate;
        std::chrono::steady_clock::time_point codeExpires;
        int triesLeft = 0;
        // the template of the confirmed code; empty while there is no confirmation
        std::string confirmedTemplate;
        std::chrono::steady_clock::time_point confirmedUntil;
        // tells each confirmation of the phone from the ones before it
        std::uint64_t confirmation = 0;
        // a use of the current confirmation is running
        bool inUse = false;

        bool holds(const std::string& templateCode, std::chrono::steady_clock::time_point at) const;
    };

    std::chrono::steady_clock::time_point now() const;

    Settings m_settings;
    Clock m_clock;
    base::Guarded<std::map<std::string, Entry>> m_entries;
};

}  // namespace service
