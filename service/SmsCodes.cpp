/*
 * Keeps one entry per phone and moves it from a sent code to a confirmation to a spent one.
 * Issuing writes the code with its expiry and tries, confirming turns a matching code into a
 * confirmation for that code's template, and using claims the confirmation, runs the caller's work
 * outside the guarded map, then spends or releases it. Entries stay in the map afterwards, so one
 * can hold a new code beside an earlier confirmation.
 */
#include "service/SmsCodes.h"

#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>

namespace service {

SmsCodes::SmsCodes() : SmsCodes(Settings()) {}

SmsCodes::SmsCodes(Settings settings, Clock clock)
    : m_settings(settings), m_clock(std::move(clock)) {}

std::chrono::steady_clock::time_point SmsCodes::now() const {
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

// A 13-character number loses its first 2 characters (13 - 11), so a prefixed and a plain form
// share one entry; 11 or fewer stay whole.
std::string SmsCodes::phoneKey(const std::string& phone) {
    constexpr size_t kDigits = 11;
    return phone.size() > kDigits ? phone.substr(phone.size() - kDigits) : phone;
}

bool SmsCodes::Entry::holds(const std::string& templateCode,
                            std::chrono::steady_clock::time_point at) const {
    return !confirmedTemplate.empty() && confirmedTemplate == templateCode && at < confirmedUntil;
}

std::string SmsCodes::issue(const std::string& phone, const std::string& templateCode) {
    unsigned char bytes[4];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        std::fputs("service: no random bytes\n", stderr);
        std::abort();
    }
    // Four bytes give a 32-bit number, and the remainder lies in 0 to 999999; 42 is then padded to
    // 000042, which with its terminator fits the buffer.
    const unsigned long value =
        (static_cast<unsigned long>(bytes[0]) << 24 | static_cast<unsigned long>(bytes[1]) << 16 |
         static_cast<unsigned long>(bytes[2]) << 8 | bytes[3]) %
        1000000;
    char code[8];
    std::snprintf(code, sizeof code, "%06lu", value);
    const auto issuedAt = now();
    m_entries.with([&](std::map<std::string, Entry>& entries) {
        Entry& entry = entries[phoneKey(phone)];
        entry.code = code;
        entry.codeTemplate = templateCode;
        entry.codeExpires = issuedAt + m_settings.codeLifetime;
        entry.triesLeft = m_settings.tries;
    });
    return code;
}

bool SmsCodes::confirm(const std::string& phone, const std::string& code) {
    const auto at = now();
    return m_entries.with([&](std::map<std::string, Entry>& entries) {
        auto it = entries.find(phoneKey(phone));
        if (it == entries.end()) {
            return false;
        }
        Entry& entry = it->second;
        // A used code is empty, so this test must precede the comparison, or an empty input would
        // match it. With 5 tries, the fifth wrong code leaves 0 and even the right one is then
        // refused until a new issue.
        if (entry.code.empty() || entry.triesLeft <= 0 || at >= entry.codeExpires) {
            return false;
        }
        if (code != entry.code) {
            --entry.triesLeft;
            return false;
        }
        entry.code.clear();
        entry.confirmedTemplate = entry.codeTemplate;
        entry.confirmedUntil = at + m_settings.confirmationLifetime;
        // The new number tells a use still running on the earlier confirmation that this one is
        // not its own to spend or release.
        ++entry.confirmation;
        entry.inUse = false;
        return true;
    });
}

bool SmsCodes::isConfirmed(const std::string& phone, const std::string& templateCode) const {
    const auto at = now();
    return m_entries.with([&](const std::map<std::string, Entry>& entries) {
        auto it = entries.find(phoneKey(phone));
        return it != entries.end() && it->second.holds(templateCode, at);
    });
}

bool SmsCodes::useConfirmation(const std::string& phone, const std::string& templateCode,
                               const std::function<bool()>& use) {
    const std::string key = phoneKey(phone);
    const auto at = now();
    std::uint64_t taken = 0;
    const bool held = m_entries.with([&](std::map<std::string, Entry>& entries) {
        auto it = entries.find(key);
        if (it == entries.end() || !it->second.holds(templateCode, at) || it->second.inUse) {
            return false;
        }
        // Claimed in the same guarded step as the check, so a second call arriving during the use
        // gets false.
        it->second.inUse = true;
        taken = it->second.confirmation;
        return true;
    });
    if (!held) {
        return false;
    }
    // the use may take a while (a password hash): the codes of other phones go on meanwhile
    const bool spent = use();
    m_entries.with([&](std::map<std::string, Entry>& entries) {
        auto it = entries.find(key);
        // a confirmation made meanwhile is a new one, and stays
        if (it != entries.end() && it->second.confirmation == taken) {
            it->second.inUse = false;
            if (spent) {
                it->second.confirmedTemplate.clear();
            }
        }
    });
    return true;
}

void SmsCodes::consume(const std::string& phone) {
    m_entries.with([&](std::map<std::string, Entry>& entries) {
        auto it = entries.find(phoneKey(phone));
        if (it != entries.end()) {
            it->second.confirmedTemplate.clear();
        }
    });
}

}  // namespace service
