/*
 * Gathers the text, JSON, path, colour and scale helpers that the scenes and the service code
 * share. Both toString forms feed one recursive writer that appends to a single string and counts
 * its depth, and every string and key in it goes through the same escaping as jsonQuoted. The
 * quote conversions are a split followed by a join. The writable path and the artwork scale are
 * each kept in a function's own static under its own mutex, and only once the engine has given a
 * usable answer.
 */
#include "app/Helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <mutex>
#include <optional>
#include <sstream>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/Log.h"
#include "engine/core/Value.h"

// Cuts from left to right without overlap, so "a,,b" at "," gives "a", "" and "b". The rest after
// the last match is added even when empty, so the result has at least one piece, which joinPieces
// and the callers of back() count on.
std::vector<std::string> split(const std::string& text, const std::string& delimiter) {
    std::vector<std::string> pieces;
    // find matches an empty delimiter at once and the position would not move on, so the loop
    // below would never end.
    if (delimiter.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    size_t position = 0;
    for (size_t found = text.find(delimiter, position); found != std::string::npos;
         found = text.find(delimiter, position)) {
        pieces.push_back(text.substr(position, found - position));
        position = found + delimiter.size();
    }
    pieces.push_back(text.substr(position));
    return pieces;
}

std::vector<std::string> split(const std::string& text, char delimiter) {
    return split(text, std::string(1, delimiter));
}

namespace {

// The list must not be empty, as front() is read unchecked; split's results meet this.
std::string joinPieces(const std::vector<std::string>& pieces, const std::string& glue) {
    std::string result = pieces.front();
    for (size_t i = 1; i < pieces.size(); ++i) {
        result += glue;
        result += pieces[i];
    }
    return result;
}

// U+2028 or U+2029 in UTF-8 at `i`
bool isLineSeparatorAt(const std::string& text, size_t i) {
    // The casts matter where char is signed: 0xE2 would be negative there and never match. The
    // size test comes before the two later bytes are read, so a text that breaks off after 0xE2 is
    // not overrun.
    return static_cast<unsigned char>(text[i]) == 0xE2 && i + 2 < text.size() &&
           static_cast<unsigned char>(text[i + 1]) == 0x80 &&
           (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
            static_cast<unsigned char>(text[i + 2]) == 0xA9);
}

// deep enough for any answer we build; stops a dictionary that holds itself
constexpr int kMaxJsonDepth = 64;

// Adds the text with its quotes. Bytes of UTF-8 sequences other than the two line separators are
// copied as they stand.
void appendJsonText(std::string& out, const std::string& text) {
    out += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof(escaped), "\\u%04x",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += escaped;
                } else if (isLineSeparatorAt(text, i)) {
                    // valid in JSON, but they end a line in older script engines
                    out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                    // With the loop's own step this passes all three bytes of the separator.
                    i += 2;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void appendJsonNumber(std::string& out, double number) {
    if (!std::isfinite(number)) {
        out += "null";  // JSON has no infinities
        return;
    }
    std::ostringstream stream;
    // The classic locale keeps the decimal point a "." whatever the global locale is; a comma
    // would break the JSON.
    stream.imbue(std::locale::classic());
    stream << number;
    out += stream.str();
}

// Declared ahead because objects and values call each other.
void appendJsonObject(std::string& out, const engine::Dictionary& dictionary, int depth);

// False when the value is nested too deep to write.
bool appendJsonValue(std::string& out, const engine::Ref* value, int depth) {
    // Tries each engine type in turn. A false return leaves a half-written value in `out`, so the
    // caller has to throw that text away.
    if (value == nullptr) {
        out += "null";
    } else if (auto* text = dynamic_cast<const engine::String*>(value)) {
        appendJsonText(out, text->getString());
    } else if (auto* integer = dynamic_cast<const engine::Integer*>(value)) {
        out += std::to_string(integer->getValue());
    } else if (auto* real = dynamic_cast<const engine::Double*>(value)) {
        appendJsonNumber(out, real->getValue());
    } else if (auto* boolean = dynamic_cast<const engine::Bool*>(value)) {
        out += boolean->getValue() ? "true" : "false";
    } else if (auto* single = dynamic_cast<const engine::Float*>(value)) {
        appendJsonNumber(out, single->getValue());
    } else if (auto* array = dynamic_cast<const engine::Array*>(value)) {
        // Only containers are limited: a plain value at depth 64 is still written, an array or
        // dictionary there is not.
        if (depth >= kMaxJsonDepth) {
            return false;
        }
        out += '[';
        bool first = true;
        for (const engine::Ref* element : array->objects()) {
            if (!first) {
                out += ',';
            }
            first = false;
            if (!appendJsonValue(out, element, depth + 1)) {
                return false;
            }
        }
        out += ']';
    } else if (auto* dictionary = dynamic_cast<const engine::Dictionary*>(value)) {
        if (depth >= kMaxJsonDepth) {
            return false;
        }
        // Not a failure even if something deeper was: the nearest enclosing dictionary drops the
        // entry and closes itself, so the levels above stay valid JSON.
        appendJsonObject(out, *dictionary, depth);
    } else {
        out += "null";
    }
    return true;
}

void appendJsonObject(std::string& out, const engine::Dictionary& dictionary, int depth) {
    out += '{';
    bool first = true;
    for (const auto& [key, value] : dictionary.entries()) {
        // Built apart from `out`, so an entry that fails leaves no trace. The comma is added only
        // after success for the same reason. The entries after a failed one are left out too.
        std::string entry;
        appendJsonText(entry, key);
        entry += ':';
        if (!appendJsonValue(entry, value, depth + 1)) {
            engine::log(engine::LogPriority::Error, "main", " __Dictionary to string error\n");
            break;
        }
        if (!first) {
            out += ',';
        }
        first = false;
        out += entry;
    }
    out += '}';
}

}  // namespace

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string jsonQuoted(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    appendJsonText(out, text);
    return out;
}

// The text say "hi" splits into three pieces, the last one empty, and that empty piece is what
// brings back the closing quote as a placeholder.
std::string strToSqlStr(const std::string& text) {
    return joinPieces(split(text, '"'), kQuotePlaceholder);
}

std::string sqlStrToStr(const std::string& text) {
    return joinPieces(split(text, kQuotePlaceholder), "\"");
}

std::string toString(const engine::Dictionary& dictionary) {
    std::string out;
    appendJsonObject(out, dictionary, 0);
    return out;
}

std::string toString(const engine::Ref* value) {
    std::string out;
    // Fails only when arrays alone lead down to the limit; a dictionary on the way would have
    // absorbed the failure.
    if (!appendJsonValue(out, value, 0)) {
        return "null";
    }
    return out;
}

const std::string& writeFilePath() {
    // an empty answer is not kept: the next call asks the engine again
    static std::mutex mutex;
    static std::string cached;
    // Held over both the test and the assignment. Once the text is non-empty it is not written
    // again, so the returned reference stays steady.
    std::lock_guard<std::mutex> lock(mutex);
    if (cached.empty()) {
        cached = engine::FileUtils::getInstance()->getWritablePath();
    }
    return cached;
}

std::string fullFilePath(const std::string& name) {
    return writeFilePath() + name;
}

std::string fileSuffix(std::string name) {
    // "a.tar.gz" gives "gz", and "name." gives an empty text.
    auto pieces = split(name, '.');
    if (pieces.size() < 2) {
        return "";
    }
    return pieces.back();
}

engine::Color4F createColor4FWithStr(std::string text, float alpha) {
    if (auto hash = text.find('#'); hash != std::string::npos) {
        text.erase(hash, 1);
    }
    const engine::Color4F black{0, 0, 0, alpha};
    if (text.size() < 6) {
        return black;
    }
    float channels[3];
    for (int i = 0; i < 3; ++i) {
        // "#ff8000" gives 255, 128 and 0, so about 1, 0.5 and 0. One bad digit makes the whole
        // colour black, but the alpha is kept.
        const int high = hexDigitValue(text[2 * i]);
        const int low = hexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return black;
        }
        channels[i] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return {channels[0], channels[1], channels[2], alpha};
}

float adaptationFor(const engine::Size& frameSize, const engine::Vec2& reference) {
    if (reference.x <= 0 || reference.y <= 0) {
        return 1;
    }
    // The smaller ratio lets the artwork fit both ways: a 2400x1080 frame for 1920x1080 gives
    // min(1.25, 1) = 1.
    return std::min(frameSize.width / reference.x, frameSize.height / reference.y);
}

float adaptation(const engine::Vec2& reference) {
    static std::mutex mutex;
    static std::optional<float> cached;
    std::lock_guard<std::mutex> lock(mutex);
    // From here on `reference` is not looked at, so a caller with a different one still gets the
    // first caller's scale.
    if (cached) {
        return *cached;
    }
    const engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    if (view == nullptr || reference.x <= 0 || reference.y <= 0) {
        return 1;  // nothing to measure yet; measured on a later call
    }
    cached = adaptationFor(view->getFrameSize(), reference);
    return *cached;
}
