// The thread that owns the JNIEnv only.
#pragma once

#include <jni.h>

#include <string>

#include "jni/LocalRef.h"

namespace jni {

// A new Java string holding the UTF-8 text (malformed sequences as U+FFFD); null when the
// virtual machine is out of memory, with the exception cleared.
LocalRef<jstring> newJavaString(JNIEnv* env, const std::string& text);

// The Java string as UTF-8 (a lone surrogate as U+FFFD); a null string gives "".
std::string javaStringText(JNIEnv* env, jstring string);

// Clears a pending Java exception and describes it ("java.lang.IllegalStateException: why");
// "" when none was pending.
std::string takePendingException(JNIEnv* env);

}  // namespace jni
