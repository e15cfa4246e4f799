/*
 * Turns hexadecimal text into bytes, two digits at a time.
 */
#include "bridge/HexBytes.h"

unsigned char charToHex(char digit) {
    if (digit >= '0' && digit <= '9') {
        return static_cast<unsigned char>(digit - '0');
    }
    if (digit >= 'a' && digit <= 'f') {
        return static_cast<unsigned char>(digit - 'a' + 10);
    }
    if (digit >= 'A' && digit <= 'F') {
        return static_cast<unsigned char>(digit - 'A' + 10);
    }
    return 0;
}

std::vector<unsigned char> hexToBytes(const std::string& hex) {
    std::vector<unsigned char> bytes;
    bytes.reserve(hex.size() / 2);
    // Comparing i + 1 avoids size() - 1, which would wrap on an empty string. "1aF" gives 1 * 16 +
    // 10 = 26 and stops before the F.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(charToHex(hex[i]) * 16 + charToHex(hex[i + 1])));
    }
    return bytes;
}
