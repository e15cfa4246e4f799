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

std::string SmsCodes::phoneKey(const std::string& phone) {
    constexpr size_t kDigits = 11;
    return phone.size() > kDigits ? phone.substr(phone.size() - kDigits) : phone;
}

std::string SmsCodes::issue(const std::string& phone) {
    unsigned char bytes[4];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        std::fputs("service: no random bytes\n", stderr);
        std::abort();
    }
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
        if (entry.code.empty() || entry.triesLeft <= 0 || at >= entry.codeExpires) {
            return false;
        }
        if (code != entry.code) {
            --entry.triesLeft;
            return false;
        }
        entry.code.clear();
        entry.confirmed = true;
        entry.confirmedUntil = at + m_settings.confirmationLifetime;
        return true;
    });
}

bool SmsCodes::isConfirmed(const std::string& phone) const {
    const auto at = now();
    return m_entries.with([&](const std::map<std::string, Entry>& entries) {
        auto it = entries.find(phoneKey(phone));
        return it != entries.end() && it->second.confirmed && at < it->second.confirmedUntil;
    });
}

void SmsCodes::consume(const std::string& phone) {
    m_entries.with([&](std::map<std::string, Entry>& entries) {
        auto it = entries.find(phoneKey(phone));
        if (it != entries.end()) {
            it->second.confirmed = false;
        }
    });
}

}  // namespace service
