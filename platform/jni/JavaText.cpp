/*
 * Moves text between UTF-8 and Java's UTF-16 and turns a pending Java exception into text. The
 * functions clear the exceptions their own JNI calls raise, so callers can go on using the
 * environment.
 */
#include "jni/JavaText.h"

#include "jni/TextCodec.h"

namespace jni {

LocalRef<jstring> newJavaString(JNIEnv* env, const std::string& text) {
    // Goes through UTF-16 because NewStringUTF expects modified UTF-8, which encodes NUL and
    // characters beyond U+FFFF differently.
    const std::u16string units = utf8ToUtf16(text);
    static_assert(sizeof(jchar) == sizeof(char16_t));
    jstring string = env->NewString(reinterpret_cast<const jchar*>(units.data()),
                                    static_cast<jsize>(units.size()));
    if (!string) {
        env->ExceptionClear();
    }
    return LocalRef<jstring>(env, string);
}

std::string javaStringText(JNIEnv* env, jstring string) {
    if (!string) {
        return {};
    }
    const jsize length = env->GetStringLength(string);
    std::u16string units(static_cast<size_t>(length), u'\0');
    env->GetStringRegion(string, 0, length, reinterpret_cast<jchar*>(units.data()));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return {};
    }
    return utf16ToUtf8(units);
}

std::string takePendingException(JNIEnv* env) {
    if (!env->ExceptionCheck()) {
        return {};
    }
    LocalRef<jthrowable> thrown(env, env->ExceptionOccurred());
    // Cleared before the lookups below, since most JNI calls are not allowed while an exception is
    // pending; the local reference keeps the thrown object usable.
    env->ExceptionClear();
    std::string description = "a Java exception";
    LocalRef<jclass> objectClass(env, env->FindClass("java/lang/Object"));
    if (objectClass) {
        jmethodID toString =
            env->GetMethodID(objectClass.get(), "toString", "()Ljava/lang/String;");
        if (toString) {
            LocalRef<jstring> text(
                env, static_cast<jstring>(env->CallObjectMethod(thrown.get(), toString)));
            // If toString throws or returns null, the generic description stays.
            if (!env->ExceptionCheck() && text) {
                description = javaStringText(env, text.get());
            }
        }
    }
    // toString may throw in turn; nothing is left pending either way
    env->ExceptionClear();
    return description;
}

}  // namespace jni
