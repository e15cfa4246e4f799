// Any thread.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "base/Guarded.h"

namespace service {

// The service's record of SMS verification codes: one code per phone, valid for a while and
// for a few tries; a phone whose code was confirmed counts as confirmed for ten minutes, for
// one registration or password change. Phones are compared by their last 11 characters, as
// the app's SMS kit sends them.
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

    // A new six-digit code for the phone; an earlier one no longer counts.
    std::string issue(const std::string& phone);
    // The phone's code, unexpired and with tries left: the phone is confirmed and the code
    // used up. A wrong code uses up a try.
    bool confirm(const std::string& phone, const std::string& code);
    bool isConfirmed(const std::string& phone) const;
    // The confirmation was used.
    void consume(const std::string& phone);

    static std::string phoneKey(const std::string& phone);

private:
    struct Entry {
        std::string code;
        std::chrono::steady_clock::time_point codeExpires;
        int triesLeft = 0;
        std::chrono::steady_clock::time_point confirmedUntil;
        bool confirmed = false;
    };

    std::chrono::steady_clock::time_point now() const;

    Settings m_settings;
    Clock m_clock;
    base::Guarded<std::map<std::string, Entry>> m_entries;
};

}  // namespace service
