/*
 * Converts text between UTF-8, UTF-16 and the modified UTF-8 of JNI. Decoding goes through
 * engine::decodeUtf8, with the extra forms it accepts set by the caller, and two append functions
 * write code points back out. On the way to plain UTF-8, forEachCharacter joins surrogate pairs
 * first. The modified form is handled in two stages by way of UTF-16 units, since it encodes each
 * surrogate separately.
 */
#include "jni/TextCodec.h"

#include <cstdint>

#include "engine/text/Utf8.h"

namespace jni {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isSurrogate(char32_t value) {
    return value >= 0xD800 && value <= 0xDFFF;
}

// Decodes one sequence at `at`, moving past it; `forms` names what reads as a character
// beyond well-formed UTF-8.
char32_t decodeOne(const std::string& text, size_t& at, engine::Utf8Forms forms) {
    const engine::Utf8Decoded character = engine::decodeUtf8(text, at, forms);
    // The callers loop until `at` reaches the end, so they finish only if the decoder gives a
    // length above zero, even for malformed input.
    at += character.length;
    return character.codePoint;
}

void appendUtf16(std::u16string& out, char32_t value) {
    if (value >= 0x10000) {
        // U+1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten,
        // 0x200, give 0xDE00.
        value -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(value));
    }
}

void appendUtf8(std::string& out, char32_t value) {
    if (value < 0x80) {
        out.push_back(static_cast<char>(value));
    } else if (value < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (value >> 6)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else if (value < 0x10000) {
        // U+20AC splits into 0x2, 0x02 and 0x2C, giving E2 82 AC. Surrogates are not refused here,
        // which utf8ToModifiedUtf8 relies on.
        out.push_back(static_cast<char>(0xE0 | (value >> 12)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (value >> 18)));
        out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
}

// UTF-16 code units, pairing surrogates; a lone one gives U+FFFD.
template <typename Units, typename Sink>
void forEachCharacter(const Units& units, Sink&& sink) {
    for (size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            sink(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (isSurrogate(unit)) {
            sink(kReplacement);
        } else {
            sink(unit);
        }
    }
}

}  // namespace

std::u16string utf8ToUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        appendUtf16(out, decodeOne(text, at, {}));
    }
    return out;
}

std::string utf16ToUtf8(const std::u16string& text) {
    std::string out;
    // Three bytes is the most one unit can need; a pair takes four for its two units.
    out.reserve(text.size() * 3);
    forEachCharacter(text, [&](char32_t value) { appendUtf8(out, value); });
    return out;
}

std::string modifiedUtf8ToUtf8(const std::string& text) {
    std::u32string units;  // UTF-16 units, as modified UTF-8 carries them
    size_t at = 0;
    while (at < text.size()) {
        const char32_t value = decodeOne(text, at, {.surrogates = true, .overlongNul = true});
        if (value >= 0x10000) {
            units.push_back(kReplacement);  // four-byte forms are not modified UTF-8
        } else {
            units.push_back(value);
        }
    }
    std::string out;
    out.reserve(text.size());
    forEachCharacter(units, [&](char32_t value) { appendUtf8(out, value); });
    return out;
}

std::string utf8ToModifiedUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    // U+1F600 arrives as D83D DE00 and is written as ED A0 BD ED B8 80, six bytes instead of four.
    for (char16_t unit : utf8ToUtf16(text)) {
        if (unit == 0) {
            out += "\xC0\x80";
        } else {
            appendUtf8(out, unit);  // a surrogate unit becomes its own three bytes
        }
    }
    return out;
}

}  // namespace jni
