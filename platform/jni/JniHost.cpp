/*
 * Calls static Java methods that take only strings and return nothing, a boolean or a string. A
 * call passes through signature parsing, thread attachment, class and method lookup and argument
 * conversion; failing at any of these leaves the result as not found, with no Java method called.
 * Once the method is invoked the result counts as found, and an exception from it is logged and
 * reported as threw. The class loader taken at construction serves the classes that FindClass
 * cannot see.
 */
#include "jni/JniHost.h"

#include <optional>

#include "engine/core/Log.h"
#include "jni/AttachedThread.h"
#include "jni/ClassNames.h"
#include "jni/JavaText.h"
#include "jni/LocalRef.h"

namespace jni {

namespace {

constexpr const char* kString = "Ljava/lang/String;";

enum class Answer { Void, Boolean, Text };

// The count of String arguments and the kind of answer of "(Ljava/lang/String;...)R";
// nothing for a signature this host cannot call.
std::optional<std::pair<size_t, Answer>> parseSignature(const std::string& signature) {
    const std::string text = kString;
    if (signature.empty() || signature.front() != '(') {
        return std::nullopt;
    }
    size_t at = 1;
    size_t count = 0;
    // For "(Ljava/lang/String;Ljava/lang/String;)Z" the position goes 1, 19, 37, where the
    // parenthesis closes with a count of 2, leaving "Z" as the answer. Any other parameter type
    // ends the parse.
    while (at < signature.size() && signature[at] != ')') {
        if (signature.compare(at, text.size(), text) != 0) {
            return std::nullopt;
        }
        at += text.size();
        ++count;
    }
    // The text ran out before a closing parenthesis.
    if (at >= signature.size()) {
        return std::nullopt;
    }
    const std::string answer = signature.substr(at + 1);
    if (answer == "V") {
        return std::make_pair(count, Answer::Void);
    }
    if (answer == "Z") {
        return std::make_pair(count, Answer::Boolean);
    }
    if (answer == text) {
        return std::make_pair(count, Answer::Text);
    }
    return std::nullopt;
}

}  // namespace

JniHost::JniHost(JavaVM* vm, JNIEnv* env, jobject classLoader) : m_vm(vm) {
    if (!classLoader) {
        return;
    }
    LocalRef<jclass> loaderClass(env, env->FindClass("java/lang/ClassLoader"));
    if (loaderClass) {
        m_loadClass = env->GetMethodID(loaderClass.get(), "loadClass",
                                       "(Ljava/lang/String;)Ljava/lang/Class;");
    }
    // A failed class or method lookup leaves an exception pending, which must not reach the JNI
    // calls that follow.
    env->ExceptionClear();
    if (m_loadClass) {
        // A global reference, because the local one passed in is valid only on its own thread and
        // until its native call returns. It is taken only once loadClass was found, so findClass
        // needs to test the loader alone.
        m_classLoader = env->NewGlobalRef(classLoader);
    }
}

JniHost::~JniHost() {
    // Only on a thread the machine knows already: attaching one while the process ends
    // could wait on a machine that is going away. The loader then stays, as it would anyway.
    void* env = nullptr;
    if (m_classLoader && m_vm->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK) {
        static_cast<JNIEnv*>(env)->DeleteGlobalRef(m_classLoader);
    }
}

jclass JniHost::findClass(JNIEnv* env, const std::string& jniClassName) const {
    // On a thread attached from native code FindClass searches the system loader, which does not
    // know the application's classes; hence the second attempt through the stored loader. The
    // caller owns the local reference returned.
    jclass found = env->FindClass(jniClassName.c_str());
    if (found) {
        return found;
    }
    env->ExceptionClear();
    if (!m_classLoader) {
        return nullptr;
    }
    LocalRef<jstring> dotted = newJavaString(env, dottedClassName(jniClassName));
    if (!dotted) {
        return nullptr;
    }
    found = static_cast<jclass>(env->CallObjectMethod(m_classLoader, m_loadClass, dotted.get()));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        if (found) {
            env->DeleteLocalRef(found);
        }
        return nullptr;
    }
    return found;
}

host::CallResult JniHost::callStatic(const std::string& className, const std::string& method,
                                     const std::string& signature,
                                     const std::vector<std::string>& arguments) {
    host::CallResult result;
    const auto shape = parseSignature(signature);
    if (!shape) {
        return result;
    }
    // Declared before every local reference below, so that it is destroyed after them: they must
    // be released while the thread is still attached.
    AttachedThread thread(m_vm);
    JNIEnv* env = thread.env();
    if (!env) {
        return result;
    }
    const std::string javaClass = javaClassName(className);
    LocalRef<jclass> cls(env, findClass(env, javaClass));
    if (!cls) {
        return result;
    }
    jmethodID id = env->GetStaticMethodID(cls.get(), method.c_str(), signature.c_str());
    if (!id) {
        // A missing method leaves NoSuchMethodError pending; here it simply means not found.
        env->ExceptionClear();
        return result;
    }

    // Owns the strings whose raw references sit in the values array, so it has to outlive the
    // call.
    std::vector<LocalRef<jstring>> texts;
    texts.reserve(shape->first);
    std::vector<jvalue> values(shape->first);
    for (size_t i = 0; i < shape->first; ++i) {
        // The signature decides the count: missing arguments are passed as empty strings and
        // surplus ones are ignored.
        texts.push_back(newJavaString(env, i < arguments.size() ? arguments[i] : std::string()));
        if (!texts.back()) {
            return result;  // out of memory in the virtual machine: nothing was called
        }
        values[i].l = texts.back().get();
    }

    // Set before the call, so a method that throws is still reported as found.
    result.found = true;
    switch (shape->second) {
        case Answer::Void:
            env->CallStaticVoidMethodA(cls.get(), id, values.data());
            break;
        case Answer::Boolean:
            result.boolean =
                env->CallStaticBooleanMethodA(cls.get(), id, values.data()) == JNI_TRUE;
            break;
        case Answer::Text: {
            LocalRef<jstring> answer(env, static_cast<jstring>(env->CallStaticObjectMethodA(
                                              cls.get(), id, values.data())));
            // The string may not be read while an exception is pending. A null answer gives empty
            // text.
            if (!env->ExceptionCheck()) {
                result.text = javaStringText(env, answer.get());
            }
            break;
        }
    }
    const std::string thrown = takePendingException(env);
    if (!thrown.empty()) {
        result.threw = true;
        // After an exception the value returned by the call means nothing, so the answers are
        // reset.
        result.boolean = false;
        result.text.clear();
        engine::logf(engine::LogPriority::Error, "main", "-------> host %s.%s threw %s \n",
                     javaClass.c_str(), method.c_str(), thrown.c_str());
    }
    return result;
}

}  // namespace jni
