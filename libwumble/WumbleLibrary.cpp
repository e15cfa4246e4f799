// Called by the Java virtual machine on the thread that loads or unloads the library.
#include <jni.h>

#include "bridge/HostCallbacks.h"
#include "jni/JniLibrary.h"
#include "net/Http.h"

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    // the core's callbacks are in place before the first Java thread can call one
    hostcallbacks::registerAll();
    Http::registerHostCallbacks();
    return jni::JniLibrary::onLoad(vm);
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* /*vm*/, void* /*reserved*/) {
    jni::JniLibrary::onUnload();
}
