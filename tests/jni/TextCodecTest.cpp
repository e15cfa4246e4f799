#include <gtest/gtest.h>

#include <random>
#include <string>

#include "JavaVm.h"
#include "jni/JavaText.h"
#include "jni/TextCodec.h"

namespace {

using namespace std::string_literals;

struct Case {
    const char* name;
    std::string utf8;      // what the native side holds
    std::u16string utf16;  // what Java holds
};

// Well-formed texts: they cross unchanged both ways.
const Case kRoundTrips[] = {
    {"ascii", "card 104", u"card 104"},
    {"empty", "", u""},
    {"nul inside", "a\0b"s, u"a\0b"s},
    {"nul only", "\0"s, u"\0"s},
    {"cjk", "卡片猫", u"卡片猫"},
    {"emoji", "🐱", u"\U0001F431"},
    {"emoji between cjk and nul", "猫🐱\0卡"s, u"猫\U0001F431\0卡"s},
    {"two-byte", "é", u"é"},
    {"last bmp", "\xEF\xBF\xBF", u"\uFFFF"},
    {"last character", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
};

TEST(TextCodec, WellFormedTextsCrossUnchangedBothWays) {
    for (const Case& c : kRoundTrips) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.utf16, jni::utf8ToUtf16(c.utf8));
        EXPECT_EQ(c.utf8, jni::utf16ToUtf8(c.utf16));
    }
}

// Malformed UTF-8 from the native side: each bad sequence becomes one U+FFFD, the rest stays.
TEST(TextCodec, MalformedUtf8BecomesReplacementCharacters) {
    const Case kCases[] = {
        {"stray continuation", "a\x80z", u"a\uFFFDz"},
        {"truncated three-byte at end", "a\xE5\x8D", u"a\uFFFD"},
        {"truncated before ascii", "\xE5\x8Dz", u"\uFFFDz"},
        {"truncated four-byte before cjk", "\xF0\x9F\x90卡", u"\uFFFD卡"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD"},
        {"overlong nul (modified UTF-8)", "a\xC0\x80z", u"a\uFFFDz"},
        {"encoded surrogate pair (CESU)", "\xED\xA0\xBD\xED\xB0\xB1", u"\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
        {"invalid lead F8", "\xF8z", u"\uFFFDz"},
        {"lone FF", "\xFF", u"\uFFFD"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.utf16, jni::utf8ToUtf16(c.utf8));
    }
}

// Java strings may hold unpaired surrogates; they never reach the native side as such.
TEST(TextCodec, LoneSurrogatesFromJavaBecomeReplacementCharacters) {
    const Case kCases[] = {
        {"lone high", "a\xEF\xBF\xBDz", u"a\xD800z"},
        {"lone low", "\xEF\xBF\xBD", u"\xDC31"},
        {"high at end", "\xE7\x8C\xAB\xEF\xBF\xBD", u"猫\xD83D"},
        {"reversed pair", "\xEF\xBF\xBD\xEF\xBF\xBD", u"\xDC31\xD83D"},
        {"high then pair", "\xEF\xBF\xBD🐱", u"\xD83D\xD83D\xDC31"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.utf8, jni::utf16ToUtf8(c.utf16));
    }
}

// Whether the text is well-formed UTF-8, checked byte by byte against the table of
// well-formed sequences (Unicode, table 3-7), independently of the codec.
bool wellFormed(const std::string& text) {
    size_t i = 0;
    auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    auto in = [&](size_t k, unsigned lo, unsigned hi) {
        return k < text.size() && at(k) >= lo && at(k) <= hi;
    };
    while (i < text.size()) {
        const unsigned b = at(i);
        if (b <= 0x7F) {
            i += 1;
        } else if (b >= 0xC2 && b <= 0xDF && in(i + 1, 0x80, 0xBF)) {
            i += 2;
        } else if (b == 0xE0 && in(i + 1, 0xA0, 0xBF) && in(i + 2, 0x80, 0xBF)) {
            i += 3;
        } else if (((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) && in(i + 1, 0x80, 0xBF) &&
                   in(i + 2, 0x80, 0xBF)) {
            i += 3;
        } else if (b == 0xED && in(i + 1, 0x80, 0x9F) && in(i + 2, 0x80, 0xBF)) {
            i += 3;
        } else if (b == 0xF0 && in(i + 1, 0x90, 0xBF) && in(i + 2, 0x80, 0xBF) &&
                   in(i + 3, 0x80, 0xBF)) {
            i += 4;
        } else if (b >= 0xF1 && b <= 0xF3 && in(i + 1, 0x80, 0xBF) && in(i + 2, 0x80, 0xBF) &&
                   in(i + 3, 0x80, 0xBF)) {
            i += 4;
        } else if (b == 0xF4 && in(i + 1, 0x80, 0x8F) && in(i + 2, 0x80, 0xBF) &&
                   in(i + 3, 0x80, 0xBF)) {
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

bool hasLoneSurrogate(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
            text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (text[i] >= 0xD800 && text[i] <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

// Random bytes and random code units, heavy in the bytes and units that start or break
// sequences: whatever comes in, what goes out is well-formed, and well-formed input crosses
// unchanged.
TEST(TextCodec, AnyInputGivesWellFormedTextAndWellFormedInputIsKept) {
    std::mt19937 random(20261223);
    const unsigned char interesting[] = {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                         0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0xA0, 0x9F};
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(random() % 12, '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(random() % 2 ? interesting[random() % sizeof interesting]
                                                  : random() % 256);
        }
        const std::u16string units = jni::utf8ToUtf16(bytes);
        ASSERT_FALSE(hasLoneSurrogate(units));
        const std::string back = jni::utf16ToUtf8(units);
        ASSERT_TRUE(wellFormed(back));
        if (wellFormed(bytes)) {
            ASSERT_EQ(bytes, back);
        }
        ASSERT_TRUE(wellFormed(jni::modifiedUtf8ToUtf8(bytes)));

        std::u16string java(random() % 8, u'\0');
        const char16_t kinds[] = {0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0x0000, 0x4E2D, 0xFFFD, 0x7F};
        for (char16_t& unit : java) {
            unit = random() % 2 ? kinds[random() % 8] : static_cast<char16_t>(random() % 0x10000);
        }
        const std::string fromJava = jni::utf16ToUtf8(java);
        ASSERT_TRUE(wellFormed(fromJava));
        if (!hasLoneSurrogate(java)) {
            ASSERT_EQ(java, jni::utf8ToUtf16(fromJava));
        }
    }
}

// The modified UTF-8 helpers agree with the virtual machine's own reading and writing.
TEST(TextCodec, ModifiedUtf8AgreesWithTheVirtualMachine) {
    JNIEnv* env = jnitest::env();
    for (const Case& c : kRoundTrips) {
        SCOPED_TRACE(c.name);
        const std::string modified = jni::utf8ToModifiedUtf8(c.utf8);
        EXPECT_EQ(std::string::npos, modified.find('\0'));
        // the machine reads what we write as the same string
        jni::LocalRef<jstring> fromModified(env, env->NewStringUTF(modified.c_str()));
        ASSERT_TRUE(fromModified);
        EXPECT_EQ(jnitest::unitsOf(c.utf16), jnitest::unitsInJava(fromModified.get()));
        // and we read what the machine writes
        const char* chars = env->GetStringUTFChars(fromModified.get(), nullptr);
        EXPECT_EQ(modified, std::string(chars));
        EXPECT_EQ(c.utf8, jni::modifiedUtf8ToUtf8(chars));
        env->ReleaseStringUTFChars(fromModified.get(), chars);
    }
    // a four-byte form is not modified UTF-8, nor is half a surrogate pair
    EXPECT_EQ("a\xEF\xBF\xBDz", jni::modifiedUtf8ToUtf8("a\xF0\x9F\x90\xB1z"));
    EXPECT_EQ("\xEF\xBF\xBD", jni::modifiedUtf8ToUtf8("\xED\xA0\xBD"));
}

// Texts go into and come out of Java strings through the code units, so what Java holds is
// exactly the text; a malformed native text arrives with U+FFFD in place.
TEST(TextCodec, JavaStringsHoldTheTextsCodeUnits) {
    JNIEnv* env = jnitest::env();
    auto check = [&](const std::string& utf8, const std::u16string& expected) {
        jni::LocalRef<jstring> made = jni::newJavaString(env, utf8);
        ASSERT_TRUE(made);
        EXPECT_EQ(jnitest::unitsOf(expected), jnitest::unitsInJava(made.get()));
    };
    check("猫🐱\0卡"s, u"猫\U0001F431\0卡"s);
    check("a\xC0\x80z", u"a\uFFFDz");
    check("\xED\xA0\xBD\xED\xB0\xB1", u"\uFFFD\uFFFD");

    // and back: a string Java made from code units, lone surrogate included
    jni::LocalRef<jstring> javaMade = jnitest::javaText("732b 0 d83d dc31 d800 41");
    EXPECT_EQ(
        "猫\0🐱\xEF\xBF\xBD"
        "A"s,
        jni::javaStringText(env, javaMade.get()));
    EXPECT_EQ("", jni::javaStringText(env, nullptr));
}

}  // namespace
