// Called by the library's JNI_OnLoad, on the thread loading the library.
#pragma once

#include <jni.h>

#include <string>

// The Java class whose natives drive the app (JNI form, in the app's package).
std::string phoneAppClassName();

// Binds the app's natives (start, surfaceChanged, frame, touch, back, typeText, key, pause,
// resume, stop) to
// the app's Java class; false, logged and cleared when that class or one of them is missing.
bool registerPhoneAppNatives(JavaVM* vm, JNIEnv* env);
