// Called by the Java virtual machine on the thread that loads or unloads the library.
#include <jni.h>

#include "PhoneAppNatives.h"
#include "bridge/HostCallbacks.h"
#include "jni/JniLibrary.h"
#include "net/Http.h"

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    // the core's callbacks are in place before the first Java thread can call one
    hostcallbacks::registerAll();
    Http::registerHostCallbacks();
    const jint version = jni::JniLibrary::onLoad(vm);
    if (version != JNI_ERR) {
        void* env = nullptr;
        if (vm->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK) {
            // the app's own natives, beside the host callbacks
            registerPhoneAppNatives(vm, static_cast<JNIEnv*>(env));
        }
    }
    return version;
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* /*vm*/, void* /*reserved*/) {
    jni::JniLibrary::onUnload();
}
