// Any Java thread calls the natives; registerNatives runs on a thread with a JNIEnv.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

namespace jni {

class JniHost;

// What registering the native callbacks with their Java classes came to.
struct NativeRegistration {
    std::vector<std::string> registered;  // "Class.name" of each bound native
    std::vector<std::string> missing;     // "Class.name": no such class, or no such native
};

// Binds every native callback of the host contract (host/NativeMethods.h) to its Java
// class. Each runs on whichever Java thread calls it and hands its arguments, texts as
// UTF-8, to host::callNative. One that cannot be bound is logged, skipped and cleared.
NativeRegistration registerNatives(JNIEnv* env, const JniHost& host);

}  // namespace jni
