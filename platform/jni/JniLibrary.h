// Called by the library's JNI_OnLoad and JNI_OnUnload, on the thread loading the library.
#pragma once

#include <jni.h>

#include "jni/JniNatives.h"

namespace jni {

// Wires the native side to the virtual machine that loads it: installs the JNI host as the
// process's host (host::installHost) and binds the native callbacks to their Java classes.
class JniLibrary {
public:
    // Answers the JNI version the library needs, or JNI_ERR without a JNIEnv.
    static jint onLoad(JavaVM* vm);
    // Takes the JNI host away again; later calls into the host are skipped.
    static void onUnload();
    // What the last onLoad bound and could not bind.
    static NativeRegistration lastRegistration();
};

}  // namespace jni
