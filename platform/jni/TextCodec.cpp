#include "jni/TextCodec.h"

#include <cstdint>

namespace jni {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

bool isSurrogate(char32_t value) {
    return value >= 0xD800 && value <= 0xDFFF;
}

// Decodes one sequence at `at`, moving past it. With `allowSurrogates` an encoded
// surrogate is given back as is (modified UTF-8 carries them); otherwise it is malformed.
// With `allowOverlongNul` the two-byte C0 80 reads as NUL.
char32_t decodeOne(const std::string& text, size_t& at, bool allowSurrogates,
                   bool allowOverlongNul) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++at;  // a continuation byte without a lead, or F8..FF
        return kReplacement;
    }
    // A truncated sequence is replaced once and the bytes read so far are consumed, so the
    // byte that broke it starts the next sequence.
    size_t next = at + 1;
    for (int i = 1; i < length; ++i, ++next) {
        if (next >= text.size() || !isContinuation(static_cast<unsigned char>(text[next]))) {
            at = next;
            return kReplacement;
        }
        value = (value << 6) | (static_cast<unsigned char>(text[next]) & 0x3F);
    }
    at = next;
    if (allowOverlongNul && length == 2 && value == 0) {
        return 0;
    }
    if (value < minimum || value > 0x10FFFF || (isSurrogate(value) && !allowSurrogates)) {
        return kReplacement;
    }
    return value;
}

void appendUtf16(std::u16string& out, char32_t value) {
    if (value >= 0x10000) {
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
        appendUtf16(out, decodeOne(text, at, false, false));
    }
    return out;
}

std::string utf16ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size() * 3);
    forEachCharacter(text, [&](char32_t value) { appendUtf8(out, value); });
    return out;
}

std::string modifiedUtf8ToUtf8(const std::string& text) {
    std::u32string units;  // UTF-16 units, as modified UTF-8 carries them
    size_t at = 0;
    while (at < text.size()) {
        const char32_t value = decodeOne(text, at, true, true);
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
