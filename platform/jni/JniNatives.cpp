/*
 * Receives calls from Java and passes them to the host contract's native methods. A table pairs
 * each method's class, name and signature with a function instantiated for it, and registerNatives
 * binds the entries one at a time. When Java calls, that function converts its arguments to native
 * values and deliver hands them to host::callNative, logging a result other than Called. The
 * functions must match the Java signatures by hand, since JNI does not check them against the C++
 * parameters.
 */
#include "jni/JniNatives.h"

#include "engine/core/Log.h"
#include "host/NativeMethods.h"
#include "jni/ClassNames.h"
#include "jni/JavaText.h"
#include "jni/JniHost.h"
#include "jni/LocalRef.h"

namespace jni {

namespace {

namespace natives = host::natives;

void deliver(const host::NativeMethod& method, host::NativeArguments arguments) {
    // nothing may unwind into the virtual machine
    try {
        // The arguments go in the order of the Java signature. A refusal is only logged: the
        // natives return void, so Java gets no sign of it.
        const host::NativeCallResult result = host::callNative(method, arguments);
        if (result != host::NativeCallResult::Called) {
            engine::logf(engine::LogPriority::Error, "main",
                         "-------> native %s not called (%d) \n", method.name,
                         static_cast<int>(result));
        }
    } catch (const std::exception& error) {
        engine::logf(engine::LogPriority::Error, "main", "-------> native %s failed: %s \n",
                     method.name, error.what());
    } catch (...) {
        engine::logf(engine::LogPriority::Error, "main", "-------> native %s failed \n",
                     method.name);
    }
}

// One function per argument shape; the method it reports is a template argument, so each
// native of the contract gets a function of its own.
template <const host::NativeMethod& M>
void JNICALL onInt(JNIEnv*, jobject, jint value) {
    deliver(M, {static_cast<int>(value)});
}

template <const host::NativeMethod& M>
void JNICALL onText(JNIEnv* env, jobject, jstring text) {
    deliver(M, {javaStringText(env, text)});
}

template <const host::NativeMethod& M>
void JNICALL onTwoTexts(JNIEnv* env, jobject, jstring first, jstring second) {
    deliver(M, {javaStringText(env, first), javaStringText(env, second)});
}

template <const host::NativeMethod& M>
void JNICALL onTextInt(JNIEnv* env, jobject, jstring text, jint value) {
    deliver(M, {javaStringText(env, text), static_cast<int>(value)});
}

template <const host::NativeMethod& M>
void JNICALL onTextFloat(JNIEnv* env, jobject, jstring text, jfloat value) {
    deliver(M, {javaStringText(env, text), static_cast<float>(value)});
}

template <const host::NativeMethod& M>
void JNICALL onIntThreeTexts(JNIEnv* env, jobject, jint state, jstring first, jstring second,
                             jstring third) {
    deliver(M, {static_cast<int>(state), javaStringText(env, first), javaStringText(env, second),
                javaStringText(env, third)});
}

// Holds the method by reference, so the NativeMethod must outlive the table.
struct Binding {
    const host::NativeMethod& method;
    void* function;
};

// JNINativeMethod takes an untyped pointer. The cast drops the parameter list, so the compiler
// cannot catch a function of the wrong shape.
template <typename Function>
void* pointer(Function function) {
    return reinterpret_cast<void*>(function);
}

// Each row names its method twice, once for registration and once as the template argument. If the
// two differ, Java's calls arrive as another method.
const Binding kBindings[] = {
    {natives::kNetStateChange, pointer(&onInt<natives::kNetStateChange>)},
    {natives::kPhoneStateChange, pointer(&onInt<natives::kPhoneStateChange>)},
    {natives::kNFCStateChange, pointer(&onInt<natives::kNFCStateChange>)},
    {natives::kScanCard, pointer(&onInt<natives::kScanCard>)},
    {natives::kScanedDevice, pointer(&onTwoTexts<natives::kScanedDevice>)},
    {natives::kRecvData, pointer(&onText<natives::kRecvData>)},
    {natives::kConnectDeviceStateChange, pointer(&onInt<natives::kConnectDeviceStateChange>)},
    {natives::kHttpResponse, pointer(&onIntThreeTexts<natives::kHttpResponse>)},
    {natives::kHttpDownloadStart, pointer(&onTextInt<natives::kHttpDownloadStart>)},
    {natives::kHttpDownloadRate, pointer(&onTextFloat<natives::kHttpDownloadRate>)},
    {natives::kHttpDownloadEnd, pointer(&onText<natives::kHttpDownloadEnd>)},
    {natives::kHttpDownloadFinal, pointer(&onTwoTexts<natives::kHttpDownloadFinal>)},
};

}  // namespace

NativeRegistration registerNatives(JNIEnv* env, const JniHost& host) {
    NativeRegistration registration;
    for (const Binding& binding : kBindings) {
        const std::string javaClass = javaClassName(binding.method.className);
        const std::string label = javaClass + "." + binding.method.name;
        // Released at the end of each pass, so the loop does not pile up class references.
        LocalRef<jclass> cls(env, host.findClass(env, javaClass));
        bool bound = false;
        if (cls) {
            // The JNI structure has non-const char* members, hence the casts. Registering one
            // method per call keeps a failure from affecting the other bindings.
            JNINativeMethod native{const_cast<char*>(binding.method.name),
                                   const_cast<char*>(binding.method.signature), binding.function};
            bound = env->RegisterNatives(cls.get(), &native, 1) == JNI_OK;
            // RegisterNatives throws NoSuchMethodError when the class lacks that native; left
            // pending, it would spoil the next lookup.
            env->ExceptionClear();
        }
        if (bound) {
            registration.registered.push_back(label);
        } else {
            registration.missing.push_back(label);
            engine::logf(engine::LogPriority::Error, "main", "-------> no Java native %s%s \n",
                         label.c_str(), binding.method.signature);
        }
    }
    return registration;
}

}  // namespace jni
