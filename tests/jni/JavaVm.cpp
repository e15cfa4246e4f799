/*
 * Starts one Java virtual machine inside the test process and gives the tests typed calls to
 * static Java methods through JNI. A call fetches the thread's JNIEnv, which starts the machine if
 * need be, then looks up class and method by name, forwards its variadic arguments and turns a
 * Java exception into a test failure. Strings cross in both directions as ASCII lists of
 * hexadecimal code units that Java itself encodes and decodes.
 */
#include "JavaVm.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

namespace jnitest {

namespace {

// Null until javaVm() succeeds. It has no lock, so the machine must be up before a second thread
// calls env().
JavaVM* g_vm = nullptr;
std::string g_classPath;

// The exception has to be cleared because most JNI calls are not allowed while one is pending. The
// failure is non-fatal, so the caller still runs on and returns a value.
void failOnException(JNIEnv* e, const char* method) {
    if (e->ExceptionCheck()) {
        e->ExceptionDescribe();
        e->ExceptionClear();
        ADD_FAILURE() << "Java threw in " << method;
    }
}

// A failed lookup returns null and leaves NoSuchMethodError pending, hence the clear before the
// null goes back to the caller.
jmethodID staticMethod(JNIEnv* e, jclass cls, const char* method, const char* signature) {
    jmethodID id = e->GetStaticMethodID(cls, method, signature);
    if (!id) {
        e->ExceptionClear();
        ADD_FAILURE() << "no test host method " << method << signature;
    }
    return id;
}

}  // namespace

// Once the machine exists, the argument is ignored and the class path of the first call stays in
// force.
JavaVM* javaVm(const std::string& classPath) {
    if (g_vm) {
        return g_vm;
    }
    std::string classPathOption = "-Djava.class.path=" + classPath;
    // -Xrs: the machine leaves SIGINT/SIGTERM/SIGQUIT to the process; its own SIGSEGV use stays.
    std::vector<std::string> texts = {classPathOption,
                                      "-Xrs",
                                      "-Xmx256m",
                                      "-XX:+UseSerialGC",
                                      "-XX:TieredStopAtLevel=1",
                                      "-XX:+DisableAttachMechanism",
                                      "-Xcheck:jni"};
    // The options only point into the strings of texts, so texts must neither change nor go away
    // before JNI_CreateJavaVM returns.
    std::vector<JavaVMOption> options(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        options[i].optionString = texts[i].data();
        options[i].extraInfo = nullptr;
    }
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    // With JNI_FALSE an option the machine does not know makes creation fail instead of being
    // skipped silently.
    args.ignoreUnrecognized = JNI_FALSE;
    void* created = nullptr;
    // The creating thread becomes attached to the machine, so env() works there without a separate
    // attach.
    if (JNI_CreateJavaVM(&g_vm, &created, &args) != JNI_OK) {
        std::fprintf(stderr, "JNI_CreateJavaVM failed\n");
        std::abort();
    }
    g_classPath = classPath;
    return g_vm;
}

std::string javaVmClassPath() {
    return g_classPath;
}

// GetEnv only looks up an existing attachment and never makes one. On an unattached thread the
// test fails and the result is null.
JNIEnv* env() {
    void* e = nullptr;
    if (javaVm()->GetEnv(&e, JNI_VERSION_1_6) != JNI_OK) {
        ADD_FAILURE() << "the thread is not attached";
        return nullptr;
    }
    return static_cast<JNIEnv*>(e);
}

jni::LocalRef<jclass> testClass(const char* name) {
    JNIEnv* e = env();
    jclass cls = e->FindClass(name);
    if (!cls) {
        e->ExceptionClear();
        ADD_FAILURE() << "no test host class " << name;
    }
    return jni::LocalRef<jclass>(e, cls);
}

// The compiler cannot check the arguments against the signature, so count and types must match it
// exactly. A reference passed in must stay alive until the call returns.
void callVoid(const char* cls, const char* method, const char* signature, ...) {
    JNIEnv* e = env();
    auto c = testClass(cls);
    jmethodID id = c ? staticMethod(e, c.get(), method, signature) : nullptr;
    if (!id) {
        return;
    }
    va_list args;
    va_start(args, signature);
    e->CallStaticVoidMethodV(c.get(), id, args);
    va_end(args);
    failOnException(e, method);
}

// Returns -1 if the class or method is not found, with the failure already recorded.
int callInt(const char* cls, const char* method, const char* signature, ...) {
    JNIEnv* e = env();
    auto c = testClass(cls);
    jmethodID id = c ? staticMethod(e, c.get(), method, signature) : nullptr;
    if (!id) {
        return -1;
    }
    va_list args;
    va_start(args, signature);
    const jint value = e->CallStaticIntMethodV(c.get(), id, args);
    va_end(args);
    failOnException(e, method);
    return value;
}

bool callBoolean(const char* cls, const char* method, const char* signature, ...) {
    JNIEnv* e = env();
    auto c = testClass(cls);
    jmethodID id = c ? staticMethod(e, c.get(), method, signature) : nullptr;
    if (!id) {
        return false;
    }
    va_list args;
    va_start(args, signature);
    const jboolean value = e->CallStaticBooleanMethodV(c.get(), id, args);
    va_end(args);
    failOnException(e, method);
    return value == JNI_TRUE;
}

// The two bracketed answers cannot be mistaken for hexadecimal units, so a comparison shows which
// case occurred.
std::string callTextUnits(const char* cls, const char* method, const char* signature, ...) {
    JNIEnv* e = env();
    auto c = testClass(cls);
    jmethodID id = c ? staticMethod(e, c.get(), method, signature) : nullptr;
    if (!id) {
        return "<no method>";
    }
    va_list args;
    va_start(args, signature);
    jni::LocalRef<jobject> value(e, e->CallStaticObjectMethodV(c.get(), id, args));
    va_end(args);
    // Must come before unitsInJava(), which makes further JNI calls. After a throw the value is
    // null and the answer is "<null>".
    failOnException(e, method);
    if (!value) {
        return "<null>";
    }
    return unitsInJava(static_cast<jstring>(value.get()));
}

std::string unitsInJava(jstring text) {
    JNIEnv* e = env();
    auto texts = testClass("org/quillmoor/jnitest/Texts");
    jmethodID units =
        staticMethod(e, texts.get(), "units", "(Ljava/lang/String;)Ljava/lang/String;");
    jni::LocalRef<jstring> hex(
        e, static_cast<jstring>(e->CallStaticObjectMethod(texts.get(), units, text)));
    failOnException(e, "units");
    if (!hex) {
        return "<null>";
    }
    // The hexadecimal text is ASCII, so JNI's modified UTF-8 leaves it unchanged. It is copied
    // into out before the buffer is released.
    const char* chars = e->GetStringUTFChars(hex.get(), nullptr);
    std::string out = chars;
    e->ReleaseStringUTFChars(hex.get(), chars);
    return out;
}

// NewStringUTF reads up to the first zero byte, so a text with an embedded zero is cut there;
// javaText() can carry a unit 0.
jni::LocalRef<jstring> asciiText(const std::string& text) {
    JNIEnv* e = env();
    return jni::LocalRef<jstring>(e, e->NewStringUTF(text.c_str()));
}

jni::LocalRef<jstring> javaText(const std::string& units) {
    JNIEnv* e = env();
    auto texts = testClass("org/quillmoor/jnitest/Texts");
    jmethodID from =
        staticMethod(e, texts.get(), "fromUnits", "(Ljava/lang/String;)Ljava/lang/String;");
    auto hex = asciiText(units);
    jni::LocalRef<jstring> value(
        e, static_cast<jstring>(e->CallStaticObjectMethod(texts.get(), from, hex.get())));
    failOnException(e, "fromUnits");
    return value;
}

// For example, u"Ab" gives "41 62", and an empty text gives an empty string. A character outside
// the basic plane yields two numbers, one for each surrogate.
std::string unitsOf(const std::u16string& text) {
    std::string out;
    char buffer[8];
    for (size_t i = 0; i < text.size(); ++i) {
        // A unit is at most ffff, so four digits and the terminator fit the buffer.
        std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned>(text[i]));
        if (i > 0) {
            out += ' ';
        }
        out += buffer;
    }
    return out;
}

}  // namespace jnitest
