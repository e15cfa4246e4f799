/*
 * Checks the app's free helper functions: splitting text, swapping double quotes for a
 * placeholder, writing engine values as JSON, file suffixes and paths, colour parsing and the
 * scale from artwork to frame. Most tests send a table of inputs through one function, and two of
 * the JSON tests also parse the result with RapidJSON to see that it is well formed. The writable
 * path and the adaptation are kept once found, so their tests depend on what the same process has
 * called before.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "app/Helpers.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/Log.h"
#include "engine/core/Value.h"
#include "engine/nodes/Node.h"

namespace {

using Pieces = std::vector<std::string>;

// The number of pieces is the number of delimiters found plus one, which is why an empty text
// still gives one empty piece. Matching goes from the left: in "two---three" the first two dashes
// are the delimiter and the third stays with "-three".
TEST(Split, KeepsEveryPieceBetweenDelimitersIncludingEmptyOnes) {
    struct {
        std::string_view text;
        std::string_view delimiter;
        Pieces expected;
    } cases[] = {
        {"a/b", "/", {"a", "b"}},
        {"a//b", "/", {"a", "", "b"}},
        {"/a/", "/", {"", "a", ""}},
        {"", "/", {""}},
        {"abc", "/", {"abc"}},
        {"a,b,", ",", {"a", "b", ""}},
        {",", ",", {"", ""}},
        {"one--two---three", "--", {"one", "two", "-three"}},
        {"x>^DoubleQuotationMarkSplaceholder$<y", kQuotePlaceholder, {"x", "y"}},
        // not split at all, rather than looping
        {"abc", "", {"abc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " by " + std::string(c.delimiter));
        EXPECT_EQ(c.expected, split(std::string(c.text), std::string(c.delimiter)));
    }
    // The overload for a single character must keep the empty last piece as the string overload
    // does.
    EXPECT_EQ((Pieces{"a", "b", ""}), split("a,b,", ','));
}

TEST(QuotePlaceholder, StandsForEachDoubleQuoteAndNothingElse) {
    // Text converted with one spelling of the placeholder only turns back with the same spelling,
    // so its length is pinned here and its characters in the split table above.
    EXPECT_EQ(35u, std::string(kQuotePlaceholder).size());
    EXPECT_EQ("no quotes, 'single' and \\ stay", strToSqlStr("no quotes, 'single' and \\ stay"));
    const std::string quoted = R"(say "hi" now)";
    const std::string stored = strToSqlStr(quoted);
    // Each quote grows from 1 character to 35, so this text of 12 characters with two quotes
    // becomes 80 long. Callers with a length limit have to count the converted text.
    EXPECT_EQ(std::string("say ") + kQuotePlaceholder + "hi" + kQuotePlaceholder + " now", stored);
    EXPECT_EQ(quoted, sqlStrToStr(stored));
    // The way there and back must give the same text, also when it is empty, made of quotes alone,
    // or has a quote at either end.
    for (const std::string text : {"", "\"", "\"\"", "a\"", "\"a", "{\"k\":\"v\"}"}) {
        EXPECT_EQ(text, sqlStrToStr(strToSqlStr(text)));
    }
}

// Values are autoreleased; the director's end lets them go.
class Json : public ::testing::Test {
protected:
    void TearDown() override { engine::Director::getInstance()->end(); }

    static engine::String* text(std::string value) { return engine::String::create(value); }
};

TEST_F(Json, WritesEachKindOfValue) {
    auto* array = engine::Array::create();
    array->addObject(engine::Dictionary::create());
    // A null entry is written as null and not left out, so the entries after it would keep their
    // positions.
    array->addObject(nullptr);
    EXPECT_EQ("[{},null]", toString(array));

    // Floating-point values come out with six significant digits, as C++ streams write them by
    // default: 3.14159265 loses its tail and 1000000.0 turns into 1e+06. Whoever needs more digits
    // has to store the number as text or as an integer.
    struct {
        engine::Ref* value;
        std::string_view expected;
    } cases[] = {
        {nullptr, "null"},
        {text("plain"), "\"plain\""},
        {engine::Integer::create(-42), "-42"},
        {engine::Double::create(0.5), "0.5"},
        {engine::Double::create(3.14159265), "3.14159"},
        {engine::Double::create(1000000.0), "1e+06"},
        {engine::Float::create(0.25f), "0.25"},
        {engine::Bool::create(true), "true"},
        {engine::Bool::create(false), "false"},
        {engine::Array::create(), "[]"},
        {engine::Dictionary::create(), "{}"},
        // an engine object that is no value
        {engine::Node::create(), "null"},
        // JSON has no infinity
        {engine::Double::create(std::numeric_limits<double>::infinity()), "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, toString(c.value));
    }
}

TEST_F(Json, WritesKeysInTheDictionarysOrderWithoutSpaces) {
    // The keys go in as z, a, list, empty and have to come out that way; sorting them would put a
    // first.
    auto* inner = engine::Array::create();
    inner->addObject(engine::Integer::create(1));
    inner->addObject(text("x"));
    auto* dictionary = engine::Dictionary::create();
    dictionary->setObject(text("last"), "z");
    dictionary->setObject(engine::Integer::create(7), "a");
    dictionary->setObject(inner, "list");
    dictionary->setObject(engine::Dictionary::create(), "empty");
    EXPECT_EQ(R"({"z":"last","a":7,"list":[1,"x"],"empty":{}})", toString(*dictionary));
    // The overload for a dictionary and the one for a plain Ref must write the same text,
    // whichever static type the caller has.
    EXPECT_EQ(toString(*dictionary), toString(static_cast<engine::Ref*>(dictionary)));
}

TEST_F(Json, EscapesQuotesBackslashesAndControlCharactersInValuesAndKeys) {
    // The two line separators are the bytes E2 80 A8 and E2 80 A9. The last row stops after E2 80,
    // so the writer must look for a third byte without running past the end, and must pass the two
    // bytes on unchanged.
    struct {
        std::string_view raw;
        std::string_view written;
    } cases[] = {
        {"a\"b", R"("a\"b")"},
        {"C:\\dir\\", R"("C:\\dir\\")"},
        {"line\nbreak", R"("line\nbreak")"},
        {"tab\there\r\b\f", R"("tab\there\r\b\f")"},
        {std::string_view("\x01\x1f", 2), R"("\u0001\u001f")"},
        {"\xE4\xB8\xAD\xE6\x96\x87 stays", "\"\xE4\xB8\xAD\xE6\x96\x87 stays\""},
        // the line separators, escaped so that the text stays one script line
        {"a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         R"("a\u2028b\u2029")"},
        {"cut\xE2\x80", "\"cut\xE2\x80\""},
    };
    // Each row goes through both entry points, so a text value and jsonQuoted cannot drift apart
    // in what they escape.
    for (const auto& c : cases) {
        EXPECT_EQ(c.written, toString(text(std::string(c.raw))));
        EXPECT_EQ(c.written, jsonQuoted(std::string(c.raw)));
    }
    auto* dictionary = engine::Dictionary::create();
    dictionary->setObject(text("v"), "we\"ird\\key\n");
    EXPECT_EQ(R"({"we\"ird\\key\n":"v"})", toString(*dictionary));
}

TEST_F(Json, EveryTextComesBackWhole) {
    // every ASCII character, in a key and in its value
    auto* dictionary = engine::Dictionary::create();
    // The zero character is left out of the loop below because FindMember and GetString are used
    // here with C strings, which end at it.
    std::vector<std::string> texts;
    for (int c = 1; c < 128; ++c) {
        // The brackets put the character inside the text, so a writer that trimmed blanks or
        // control characters at the ends would not be what is measured.
        const std::string value = {'<', static_cast<char>(c), '>'};
        texts.push_back(value);
        dictionary->setObject(text(value), "k" + value);
    }
    const std::string written = toString(*dictionary);
    rapidjson::Document document;
    document.Parse(written.c_str(), written.size());
    ASSERT_FALSE(document.HasParseError()) << written;
    ASSERT_TRUE(document.IsObject());
    // All 127 entries have to be there before they are looked up one by one.
    ASSERT_EQ(texts.size(), document.MemberCount());
    for (const std::string& value : texts) {
        const std::string key = "k" + value;
        auto member = document.FindMember(key.c_str());
        ASSERT_NE(document.MemberEnd(), member) << key;
        EXPECT_EQ(value, member->value.GetString());
    }
}

TEST_F(Json, ATooDeepEntryIsLoggedAndClosesItsObject) {
    // each level: {"before":i,"child":{...},"after":i}
    engine::Dictionary* deepest = nullptr;
    engine::Dictionary* top = nullptr;
    // The nest is built from the inside out: each new dictionary takes the previous one as its
    // child, so top ends as level 99 and level 0 lies 99 child steps below it. The order of the
    // three setObject calls matters, because entries are written in that order and "after" must
    // follow the child.
    for (int level = 0; level < 100; ++level) {
        auto* dictionary = engine::Dictionary::create();
        dictionary->setObject(engine::Integer::create(level), "before");
        if (top != nullptr) {
            dictionary->setObject(top, "child");
        } else {
            deepest = dictionary;
        }
        dictionary->setObject(engine::Integer::create(level), "after");
        top = dictionary;
    }
    ASSERT_NE(nullptr, deepest);
    // Emptied first, so that the message found below can only come from this call.
    engine::LogBuffer::clear();
    const std::string written = toString(*top);
    EXPECT_TRUE(engine::LogBuffer::contains("E/main:  __Dictionary to string error\n"));

    rapidjson::Document document;
    document.Parse(written.c_str(), written.size());
    ASSERT_FALSE(document.HasParseError());
    // the entries above the cut are whole; the cut object keeps what came before it
    const rapidjson::Value* object = &document;
    // Counts the child steps that are really in the written text.
    int depth = 0;
    while (object->HasMember("child")) {
        EXPECT_TRUE(object->HasMember("after"));
        object = &(*object)["child"];
        ++depth;
    }
    // The whole nest would give 99 steps, so a smaller number shows that the writer stopped on the
    // way down. The exact limit is left open here.
    EXPECT_LT(depth, 99);
    EXPECT_TRUE(object->HasMember("before"));
    // Writing stopped at the child of this object, so the entry behind it is missing while the
    // closing brace is still there. That is what lets the parse above succeed.
    EXPECT_FALSE(object->HasMember("after"));
}

// A leading dot counts like any other, so ".png" has the suffix "png". No dot at all and a dot at
// the very end both give an empty suffix, and callers cannot tell the two apart.
TEST(FileSuffix, IsTheTextAfterTheLastDot) {
    struct {
        std::string_view name;
        std::string_view suffix;
    } cases[] = {
        {"a.b.mp3", "mp3"}, {"file", ""}, {"file.", ""}, {".png", "png"}, {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.suffix, fileSuffix(std::string(c.name))) << c.name;
    }
}

TEST(WritablePaths, FullPathIsTheWritableDirectoryAndTheName) {
    const std::string& directory = writeFilePath();
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ('/', directory.back());
    // This holds only if nobody changed the path in FileUtils between the first call of
    // writeFilePath in this process and this line.
    EXPECT_EQ(engine::FileUtils::getInstance()->getWritablePath(), directory);
    EXPECT_EQ(directory + "x.mp3", fullFilePath("x.mp3"));
    // the directory is fixed once found
    const std::string before = directory;
    const std::string saved = engine::FileUtils::getInstance()->getWritablePath();
    engine::FileUtils::getInstance()->setWritablePath(before + "elsewhere");
    EXPECT_EQ(before, writeFilePath());
    // FileUtils is shared by the whole program, so the old path goes back for the tests that
    // follow.
    engine::FileUtils::getInstance()->setWritablePath(saved);
}

// Pairs of digits become channels divided by 255, so "FF8000" gives 1, 128/255 and 0. A seventh
// and eighth digit are ignored, and alpha is whatever the caller passes. Text that is too short or
// starts with a wrong digit gives black: "##FF8000" loses one "#" and leaves the pairs "#F", "F8"
// and "00", and even the readable F8 is dropped.
TEST(ColourParser, ReadsSixHexadecimalDigitsAndTakesAlphaFromTheArgument) {
    struct {
        std::string_view text;
        float alpha;
        engine::Color4F expected;
    } cases[] = {
        {"#000000", 1, {0, 0, 0, 1}},
        {"#FF8000", 0.5f, {1, 128 / 255.0f, 0, 0.5f}},
        {"ff8000", 0.5f, {1, 128 / 255.0f, 0, 0.5f}},
        {"#ff800000", 1, {1, 128 / 255.0f, 0, 1}},
        // the first "#" goes wherever it is
        {"12#3456", 1, {0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 1}},
        {"abc", 1, {0, 0, 0, 1}},
        {"", 0.3f, {0, 0, 0, 0.3f}},
        {"#GG0000", 1, {0, 0, 0, 1}},
        // only the first "#" goes; the second is no digit
        {"##FF8000", 1, {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const engine::Color4F colour = createColor4FWithStr(std::string(c.text), c.alpha);
        EXPECT_NEAR(c.expected.r, colour.r, 1e-5);
        EXPECT_NEAR(c.expected.g, colour.g, 1e-5);
        EXPECT_NEAR(c.expected.b, colour.b, 1e-5);
        EXPECT_FLOAT_EQ(c.expected.a, colour.a);
    }
}

// For 2048x1536 the ratios are 2048/1920 = 1.0667 and 1536/1080 = 1.4222, and the smaller one
// wins, so the artwork fits the frame in both directions. For 480x320 the width decides again,
// with 0.25 against 0.296.
TEST(Adaptation, IsTheSmallerRatioOfFrameToArtwork) {
    struct {
        engine::Size frame;
        float expected;
    } cases[] = {
        {{1920, 1080}, 1},
        {{1280, 720}, 0.6667f},
        {{2048, 1536}, 1.0667f},
        {{480, 320}, 0.25f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.expected, adaptationFor(c.frame, {1920, 1080}), 1e-4)
            << c.frame.width << "x" << c.frame.height;
    }
}

// The only test of this program that calls adaptation(): its cache lives for the process.
TEST(Adaptation, IsMeasuredOnceThereIsAViewAndThenStaysTheSame) {
    auto* director = engine::Director::getInstance();
    // Ends the director first, so that no view is left over from an earlier test.
    director->end();
    // The answer without a view is 1 and must not be kept, or the next measurement would still see
    // 1 in place of 0.6667.
    EXPECT_FLOAT_EQ(1, adaptation({1920, 1080}));  // nothing to measure yet

    director->setOpenGLView(engine::GLView::createWithFrameSize("test", {1280, 720}));
    EXPECT_NEAR(0.6667f, adaptation({1920, 1080}), 1e-4);
    // Measured again, this frame would give 1, so the unchanged 0.6667 below shows that the kept
    // value is used.
    director->getOpenGLView()->setFrameSize(1920, 1080);
    EXPECT_NEAR(0.6667f, adaptation({1920, 1080}), 1e-4);
    // The artwork size no longer counts either: 1920x1080 over 100x100 would give 10.8.
    EXPECT_NEAR(0.6667f, adaptation({100, 100}), 1e-4);
    director->end();
}

}  // namespace
