#include "account/PhoneSignIn.h"

#include <regex>

bool IsPhoneNumber(const std::string& text) {
    static const std::regex kPhoneNumber(R"(^(\d{2})?1\d{10}$)", std::regex::ECMAScript);
    return std::regex_match(text, kPhoneNumber);
}

std::string smsPhoneNumber(const std::string& phone) {
    constexpr size_t kDigits = 11;
    return phone.size() > kDigits ? phone.substr(phone.size() - kDigits) : phone;
}
