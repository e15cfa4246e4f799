// Any thread: plain functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

inline constexpr uint32_t kReplacementCharacter = 0xFFFD;

// Forms read as characters beyond well-formed UTF-8, for texts that carry them (Java's
// modified UTF-8 holds surrogates one by one and NUL as C0 80).
struct Utf8Forms {
    bool surrogates = false;   // an encoded U+D800..U+DFFF reads as itself
    bool overlongNul = false;  // C0 80 reads as U+0000
};

// One character read from UTF-8: its code point, U+FFFD when the bytes are malformed, and
// how many bytes it takes.
struct Utf8Decoded {
    uint32_t codePoint;
    size_t length;
    bool wellFormed;
};

// The character whose sequence starts at `at` (before the end of `text`). A malformed
// sequence is one U+FFFD: a byte that starts no sequence (a stray continuation byte,
// F8..FF) takes itself; a sequence cut short takes its lead and the continuation bytes
// before the break, so the byte that broke it starts the next character; a whole sequence
// that is overlong, a surrogate or past U+10FFFF takes all its bytes.
Utf8Decoded decodeUtf8(std::string_view text, size_t at, Utf8Forms forms = {});

// Whether the whole text is well-formed UTF-8.
bool isWellFormedUtf8(std::string_view text);

// One character of UTF-8 text: its code point and its bytes. A broken sequence is
// one character U+FFFD of the bytes it spans.
struct Utf8Character {
    uint32_t codePoint;
    std::string bytes;
};

std::vector<Utf8Character> splitUtf8(const std::string& text);

}  // namespace engine
