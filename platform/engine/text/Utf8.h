// Any thread: plain functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// One character of UTF-8 text: its code point and its bytes. A broken sequence is
// one character U+FFFD of the bytes it spans.
struct Utf8Character {
    uint32_t codePoint;
    std::string bytes;
};

std::vector<Utf8Character> splitUtf8(const std::string& text);

}  // namespace engine
