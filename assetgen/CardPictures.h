// One thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "EmojiFont.h"
#include "Font.h"

namespace assetgen {

// A card's cover as a child sees it: what the card is, large, and its name below.
struct CardFace {
    std::string group;
    std::string name;    // Chinese
    std::string nameEn;  // shown above the Chinese name when `english`
    bool english = false;
    // an emoji, "draw:" and a drawing's name (mars, jupiter, greatwall, pyramid), or empty:
    // the name's first character then stands for the picture
    std::string picture;
};

class CardPictures {
public:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 320;

    CardPictures(const Font& font, const EmojiFont& emoji) : m_font(font), m_emoji(emoji) {}

    // kWidth × kHeight × 3 RGB bytes for PngEncoder; empty, with `error` set, when the
    // picture is neither an emoji of the font nor a known drawing.
    std::vector<std::uint8_t> cover(const CardFace& face, std::string* error) const;

private:
    const Font& m_font;
    const EmojiFont& m_emoji;
};

}  // namespace assetgen
