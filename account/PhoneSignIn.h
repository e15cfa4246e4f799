// Any thread.
#pragma once

#include <string>

// The whole text is an optional two-digit country prefix, then 1 and ten digits.
bool IsPhoneNumber(const std::string& text);

// What goes to the SMS kit for a phone number: its last 11 characters.
std::string smsPhoneNumber(const std::string& phone);
