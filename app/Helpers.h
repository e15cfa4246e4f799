// split, strToSqlStr, sqlStrToStr and hexDigitValue: any thread. writeFilePath, fullFilePath and
// adaptation: any thread once their cache is filled. The rest: main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Geometry.h"

namespace engine {
class Dictionary;
class Ref;
}  // namespace engine

// The text that stands for one double quote inside text stored by the response cache.
inline constexpr const char* kQuotePlaceholder = ">^DoubleQuotationMarkSplaceholder$<";

// Every piece between delimiters, empty pieces included. An empty delimiter does not split.
std::vector<std::string> split(const std::string& text, const std::string& delimiter);
std::vector<std::string> split(const std::string& text, char delimiter);

std::string strToSqlStr(const std::string& text);
std::string sqlStrToStr(const std::string& text);

// The value of one hexadecimal digit of either case; -1 for any other character.
int hexDigitValue(char c);

// JSON text of the engine's dictionaries and values, keys in the dictionary's own
// order, with no spaces. A null value, or an object that is no value, is null.
std::string toString(const engine::Dictionary& dictionary);
std::string toString(const engine::Ref* value);

// `text` as a JSON string literal, which is a script string literal too: double-quoted,
// with quotes, backslashes, control characters and U+2028/U+2029 escaped.
std::string jsonQuoted(const std::string& text);

// The app's writable directory, ending with "/"; fixed once found non-empty.
const std::string& writeFilePath();
std::string fullFilePath(const std::string& name);

// The text after the last ".", or "" when there is no ".".
std::string fileSuffix(std::string name);

// "#rrggbb" (the "#" may be left out; digits past the sixth are ignored) and the given
// alpha; black when the text holds fewer than six hexadecimal digits.
engine::Color4F createColor4FWithStr(std::string text, float alpha);

// The scale of artwork drawn for `reference` (width, height) on this device's frame:
// computed from the frame on the first call, then the same for the whole process.
float adaptation(const engine::Vec2& reference);
// The same computation for a given frame, without the cache.
float adaptationFor(const engine::Size& frameSize, const engine::Vec2& reference);
