// Any thread.
#pragma once

#include <string>

namespace jni {

// Java strings are UTF-16; the native side's texts are UTF-8. Texts cross through the
// UTF-16 calls of JNI (NewString, GetStringRegion) rather than its "modified UTF-8" ones,
// which encode NUL as C0 80 and a character outside the BMP as two three-byte surrogates:
// read as UTF-8 those are malformed, and real UTF-8 fed to them is misread.

// Every malformed sequence (a stray or truncated continuation byte, an overlong form, an
// encoded surrogate, a value past U+10FFFF) becomes U+FFFD; NUL is kept.
std::u16string utf8ToUtf16(const std::string& text);

// A lone surrogate becomes U+FFFD; a surrogate pair becomes its four-byte character.
std::string utf16ToUtf8(const std::u16string& text);

// Reads modified UTF-8 (what GetStringUTFChars gives): C0 80 is NUL, a pair of encoded
// surrogates is one character; anything malformed becomes U+FFFD.
std::string modifiedUtf8ToUtf8(const std::string& text);

// Writes modified UTF-8 (what NewStringUTF takes), with malformed input as U+FFFD.
std::string utf8ToModifiedUtf8(const std::string& text);

}  // namespace jni
