/*
 * Decodes UTF-8 one character at a time. The checking and splitting loops advance by the length
 * decodeUtf8() returns, which is at least 1 even for malformed bytes, so they reach the end of the
 * text. Joined together, the split pieces give back the input bytes.
 */
#include "engine/text/Utf8.h"

namespace engine {

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0u) == 0x80u;
}

}  // namespace

Utf8Decoded decodeUtf8(std::string_view text, size_t at, Utf8Forms forms) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    size_t length = 0;
    uint32_t value = 0;
    uint32_t minimum = 0;
    if ((lead & 0xE0u) == 0xC0u) {
        length = 2;
        value = lead & 0x1Fu;
        // The smallest value that needs this many bytes; a lower one is overlong. C1 81 decodes to
        // 0x41, below 0x80, and is refused.
        minimum = 0x80;
    } else if ((lead & 0xF0u) == 0xE0u) {
        length = 3;
        value = lead & 0x0Fu;
        minimum = 0x800;
    } else if ((lead & 0xF8u) == 0xF0u) {
        length = 4;
        value = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return {kReplacementCharacter, 1, false};
    }
    for (size_t i = 1; i < length; ++i) {
        if (at + i >= text.size() || !isContinuation(static_cast<unsigned char>(text[at + i]))) {
            return {kReplacementCharacter, i, false};
        }
        // Six more bits per continuation byte: E4 B8 AD gives 0x4, 0x138, then 0x4E2D.
        value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3Fu);
    }
    // Comes before the minimum test, which would refuse C0 80 as overlong.
    if (forms.overlongNul && length == 2 && value == 0) {
        return {0, 2, true};
    }
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (value < minimum || value > 0x10FFFF || (surrogate && !forms.surrogates)) {
        return {kReplacementCharacter, length, false};
    }
    return {value, length, true};
}

bool isWellFormedUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const Utf8Decoded character = decodeUtf8(text, at);
        if (!character.wellFormed) {
            return false;
        }
        at += character.length;
    }
    return true;
}

std::vector<Utf8Character> splitUtf8(const std::string& text) {
    std::vector<Utf8Character> characters;
    for (size_t at = 0; at < text.size();) {
        const Utf8Decoded character = decodeUtf8(text, at);
        characters.push_back({character.codePoint, text.substr(at, character.length)});
        at += character.length;
    }
    return characters;
}

}  // namespace engine
