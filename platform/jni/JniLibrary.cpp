/*
 * Connects the native side to the virtual machine at library load: it finds the app's class
 * loader, builds the JNI host around it, binds the native callbacks through that host and then
 * makes it the process's host. The outcome of the binding is kept under a mutex for later queries.
 */
#include "jni/JniLibrary.h"

#include <memory>
#include <mutex>

#include "host/Host.h"
#include "jni/ClassNames.h"
#include "jni/JniHost.h"
#include "jni/LocalRef.h"

namespace jni {

namespace {

std::mutex g_mutex;
NativeRegistration g_registration;

// The loader of the app's own classes. On the phone a thread attached from native code finds
// only the system's classes with FindClass, so the host keeps this one for them.
LocalRef<jobject> appClassLoader(JNIEnv* env) {
    // While JNI_OnLoad runs, FindClass searches with the loader of the class that loads the
    // library, which is why the loader is fetched now.
    LocalRef<jclass> android(env, env->FindClass(javaClassName(host::kAndroidClass).c_str()));
    if (!android) {
        // A failed lookup leaves a Java exception pending, and most JNI calls may not be made
        // until it is cleared.
        env->ExceptionClear();
        return LocalRef<jobject>(env, nullptr);
    }
    LocalRef<jclass> classClass(env, env->GetObjectClass(android.get()));
    jmethodID getClassLoader =
        env->GetMethodID(classClass.get(), "getClassLoader", "()Ljava/lang/ClassLoader;");
    if (!getClassLoader) {
        env->ExceptionClear();
        return LocalRef<jobject>(env, nullptr);
    }
    jobject loader = env->CallObjectMethod(android.get(), getClassLoader);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        if (loader) {
            env->DeleteLocalRef(loader);
        }
        return LocalRef<jobject>(env, nullptr);
    }
    return LocalRef<jobject>(env, loader);
}

}  // namespace

jint JniLibrary::onLoad(JavaVM* vm) {
    void* raw = nullptr;
    if (!vm || vm->GetEnv(&raw, JNI_VERSION_1_6) != JNI_OK) {
        return JNI_ERR;
    }
    auto* env = static_cast<JNIEnv*>(raw);
    LocalRef<jobject> loader = appClassLoader(env);
    auto jniHost = std::make_shared<JniHost>(vm, env, loader.get());
    NativeRegistration registration = registerNatives(env, *jniHost);
    host::installHost(jniHost);
    // Guards only the hand-over of the result, so no JNI call or host installation runs with the
    // mutex held.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_registration = std::move(registration);
    return JNI_VERSION_1_6;
}

void JniLibrary::onUnload() {
    // The result of the last registration stays readable after this.
    host::installHost(nullptr);
}

NativeRegistration JniLibrary::lastRegistration() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_registration;
}

}  // namespace jni
