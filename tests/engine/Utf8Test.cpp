/*
 * Checks the UTF-8 decoder against tables of byte sequences at the edges of what is valid. The
 * first test splits whole texts and compares both the code points and the exact bytes of each
 * character, then asks separately whether the text is well formed. The second decodes one sequence
 * at a time with optional extra forms switched on, and checks how many bytes it takes up.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/text/Utf8.h"

namespace {

using namespace std::string_literals;

// (code point, bytes) of each character a text splits into
using Split = std::vector<std::pair<uint32_t, std::string>>;

// Turns the engine's characters into plain pairs, which can be compared with == and which the test
// library can print on failure.
Split split(const std::string& text) {
    Split out;
    for (const engine::Utf8Character& character : engine::splitUtf8(text)) {
        out.emplace_back(character.codePoint, character.bytes);
    }
    return out;
}

// What a malformed sequence decodes to. A text may also contain this character properly encoded,
// so the code point alone does not prove an error.
constexpr uint32_t kBad = engine::kReplacementCharacter;

// One text and its expected split. For example, E4 BD followed by 'z' lacks its third byte, so it
// gives one replacement for the two bytes and then 'z'. C0 AF would work out as 0x2F, a slash, but
// in a longer form than needed, so both bytes together become one replacement.
struct Case {
    const char* name;
    // A std::string rather than a char pointer, so that a text can hold a NUL in the middle.
    std::string text;
    // Kept apart from the characters because EF BF BD yields U+FFFD and is still well formed.
    bool wellFormed;
    Split characters;
};

// Every malformed sequence is one U+FFFD of the bytes it spans; a cut-short sequence ends
// where the byte that broke it starts the next character.
const Case kCases[] = {
    {"empty", "", true, {}},
    {"ascii and nul", "a\0z"s, true, {{'a', "a"}, {0, "\0"s}, {'z', "z"}}},
    {"first two-byte", "\xC2\x80", true, {{0x80, "\xC2\x80"}}},
    {"last two-byte", "\xDF\xBF", true, {{0x7FF, "\xDF\xBF"}}},
    {"first three-byte", "\xE0\xA0\x80", true, {{0x800, "\xE0\xA0\x80"}}},
    {"cjk", "你", true, {{0x4F60, "你"}}},
    {"before the surrogates", "\xED\x9F\xBF", true, {{0xD7FF, "\xED\x9F\xBF"}}},
    {"after the surrogates", "\xEE\x80\x80", true, {{0xE000, "\xEE\x80\x80"}}},
    {"a real replacement character", "\xEF\xBF\xBD", true, {{0xFFFD, "\xEF\xBF\xBD"}}},
    {"first four-byte", "\xF0\x90\x80\x80", true, {{0x10000, "\xF0\x90\x80\x80"}}},
    {"emoji", "🐱", true, {{0x1F431, "🐱"}}},
    {"last character", "\xF4\x8F\xBF\xBF", true, {{0x10FFFF, "\xF4\x8F\xBF\xBF"}}},

    {"overlong two-byte slash", "\xC0\xAF", false, {{kBad, "\xC0\xAF"}}},
    {"overlong two-byte C1", "\xC1\xBF", false, {{kBad, "\xC1\xBF"}}},
    {"overlong nul", "\xC0\x80", false, {{kBad, "\xC0\x80"}}},
    {"overlong three-byte digit", "\xE0\x80\xB1", false, {{kBad, "\xE0\x80\xB1"}}},
    {"overlong three-byte U+07FF", "\xE0\x9F\xBF", false, {{kBad, "\xE0\x9F\xBF"}}},
    {"overlong four-byte", "\xF0\x8F\xBF\xBF", false, {{kBad, "\xF0\x8F\xBF\xBF"}}},
    {"high surrogate", "\xED\xA0\x80", false, {{kBad, "\xED\xA0\x80"}}},
    {"low surrogate", "\xED\xBF\xBF", false, {{kBad, "\xED\xBF\xBF"}}},
    {"surrogate pair (CESU)",
     "\xED\xA0\xBD\xED\xB0\xB1",
     false,
     {{kBad, "\xED\xA0\xBD"}, {kBad, "\xED\xB0\xB1"}}},
    {"past U+10FFFF", "\xF4\x90\x80\x80", false, {{kBad, "\xF4\x90\x80\x80"}}},
    {"lead F5", "\xF5\x80\x80\x80", false, {{kBad, "\xF5\x80\x80\x80"}}},
    {"lead F7, largest four-byte", "\xF7\xBF\xBF\xBF", false, {{kBad, "\xF7\xBF\xBF\xBF"}}},
    {"truncated three-byte at end", "a\xE4\xBD", false, {{'a', "a"}, {kBad, "\xE4\xBD"}}},
    {"truncated three-byte before ascii", "\xE4\xBDz", false, {{kBad, "\xE4\xBD"}, {'z', "z"}}},
    {"truncated four-byte before cjk",
     "\xF0\x9F\x90你",
     false,
     {{kBad, "\xF0\x9F\x90"}, {0x4F60, "你"}}},
    {"lead alone before a lead", "\xC3\xC3\xA9", false, {{kBad, "\xC3"}, {0xE9, "\xC3\xA9"}}},
    {"stray continuations", "\x80\xBF", false, {{kBad, "\x80"}, {kBad, "\xBF"}}},
    {"leads F8 and FF", "\xF8\xFFz", false, {{kBad, "\xF8"}, {kBad, "\xFF"}, {'z', "z"}}},
};

TEST(Utf8, TextsSplitIntoCharactersAndMalformedSequencesIntoOneReplacementEach) {
    for (const Case& c : kCases) {
        // Names the table row in any failure below, since all rows share the same assertions.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.characters, split(c.text));
        EXPECT_EQ(c.wellFormed, engine::isWellFormedUtf8(c.text));
        // Joins the bytes expected by the table. As the split was just found equal to them, a
        // match with the text covers the decoder's output too.
        std::string joined;
        for (const auto& character : c.characters) {
            joined += character.second;
        }
        EXPECT_EQ(c.text, joined);  // no byte is lost or read twice
    }
}

// Modified UTF-8 reads a surrogate as itself and C0 80 as NUL; nothing else it lets through.
TEST(Utf8, ExtraFormsReadOnlyWhatTheyName) {
    // Turns on both extra forms. Some rows below name just one of them and expect the other form
    // to be refused, which shows that the two switches work independently.
    const engine::Utf8Forms modified{.surrogates = true, .overlongNul = true};
    const struct {
        std::string text;
        engine::Utf8Forms forms;
        // With surrogates allowed, ED A0 BD gives 0xD000 + 0x800 + 0x3D = 0xD83D.
        uint32_t codePoint;
        // The bytes used up, counted for malformed input as well: F4 90 80 80 is refused but still
        // spans 4, so a reader can step past it.
        size_t length;
        bool wellFormed;
    } cases[] = {
        {"\xED\xA0\xBD", modified, 0xD83D, 3, true},
        {"\xED\xA0\xBD", {.overlongNul = true}, kBad, 3, false},
        {"\xC0\x80", modified, 0, 2, true},
        {"\xC0\x80", {.surrogates = true}, kBad, 2, false},
        {"\xC0\xAF", modified, kBad, 2, false},
        {"\xE0\x80\x80", modified, kBad, 3, false},
        {"\xF4\x90\x80\x80", modified, kBad, 4, false},
    };
    for (const auto& c : cases) {
        // These rows have no name, so the bytes themselves label a failure.
        SCOPED_TRACE(testing::PrintToString(c.text));
        const engine::Utf8Decoded decoded = engine::decodeUtf8(c.text, 0, c.forms);
        EXPECT_EQ(c.codePoint, decoded.codePoint);
        EXPECT_EQ(c.length, decoded.length);
        EXPECT_EQ(c.wellFormed, decoded.wellFormed);
    }
}

}  // namespace
