#include "engine/text/Utf8.h"

namespace engine {

std::vector<Utf8Character> splitUtf8(const std::string& text) {
    std::vector<Utf8Character> characters;
    size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        size_t length = 1;
        uint32_t codePoint = lead;
        if (lead >= 0xF0 && lead < 0xF8) {
            length = 4;
            codePoint = lead & 0x07u;
        } else if (lead >= 0xE0) {
            length = lead < 0xF0 ? 3 : 1;
            codePoint = lead & 0x0Fu;
        } else if (lead >= 0xC2) {
            length = 2;
            codePoint = lead & 0x1Fu;
        } else if (lead >= 0x80) {
            length = 1;
            codePoint = 0xFFFD;
        }
        bool valid = length == 1 ? lead < 0x80 : at + length <= text.size();
        for (size_t i = 1; valid && i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0u) != 0x80u) {
                valid = false;
            } else {
                codePoint = (codePoint << 6) | (next & 0x3Fu);
            }
        }
        if (!valid) {
            length = 1;
            codePoint = 0xFFFD;
        }
        characters.push_back({codePoint, text.substr(at, length)});
        at += length;
    }
    return characters;
}

}  // namespace engine
