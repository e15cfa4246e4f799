// Texts as they cross from Java: UTF-16 (what GetStringRegion gives, the input's bytes taken
// two at a time, little-endian) and modified UTF-8 (what GetStringUTFChars gives, the input
// whole); and the native side's UTF-8 going the other way. Every path must give well-formed
// text, and reading back what was written must change nothing.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzHarness.h"
#include "jni/TextCodec.h"

namespace {

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string fromJava;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        fromJava.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    const std::string utf8 = jni::utf16ToUtf8(fromJava);
    // well-formed UTF-8 goes to UTF-16 and back unchanged
    check(jni::utf16ToUtf8(jni::utf8ToUtf16(utf8)) == utf8, "UTF-16 read back differs");

    const std::string bytes = FuzzHarness::text(data, size);
    const std::string decoded = jni::modifiedUtf8ToUtf8(bytes);
    check(jni::utf16ToUtf8(jni::utf8ToUtf16(decoded)) == decoded,
          "modified UTF-8 gave malformed text");

    // the native side's text, however malformed, crosses both ways alike
    const std::u16string wide = jni::utf8ToUtf16(bytes);
    const std::string cleaned = jni::utf16ToUtf8(wide);
    check(jni::modifiedUtf8ToUtf8(jni::utf8ToModifiedUtf8(bytes)) == cleaned,
          "modified UTF-8 read back differs");
    check(jni::utf8ToModifiedUtf8(bytes).find('\0') == std::string::npos,
          "modified UTF-8 holds a NUL byte");
    return 0;
}
