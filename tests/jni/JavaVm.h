// Main thread only, except env(), which any thread attached to the machine may call.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

#include "jni/LocalRef.h"

namespace jnitest {

// The one Java virtual machine of the test process, made on first use with the test host's
// classes (or, for a test that asks first, another class path). A machine cannot be made
// twice in a process, so it lives until the process ends.
JavaVM* javaVm(const std::string& classPath = WUMBLE_JNI_TEST_CLASSES);
// The class path the machine was made with.
std::string javaVmClassPath();
// The calling thread's JNIEnv; the thread must be attached.
JNIEnv* env();

// Static calls on the test host's classes (org/quillmoor/jnitest/...), failing the test on
// a Java exception. Texts cross as the UTF-16 code units the test writes, never through the
// code under test.
jni::LocalRef<jclass> testClass(const char* name);
void callVoid(const char* cls, const char* method, const char* signature, ...);
int callInt(const char* cls, const char* method, const char* signature, ...);
bool callBoolean(const char* cls, const char* method, const char* signature, ...);
// A String answer, as its UTF-16 code units in hexadecimal ("732b 0 d83d dc31").
std::string callTextUnits(const char* cls, const char* method, const char* signature, ...);

// The string's UTF-16 code units as Java's Texts.units writes them.
std::string unitsInJava(jstring text);
// A Java string of the given code units ("732b 0 d83d dc31"), made by Java.
jni::LocalRef<jstring> javaText(const std::string& units);
// A Java string of plain ASCII.
jni::LocalRef<jstring> asciiText(const std::string& text);

// The UTF-16 code units of a UTF-8 text, written out as Java's Texts.units does, computed
// here by hand so that it does not lean on the code under test.
std::string unitsOf(const std::u16string& text);

}  // namespace jnitest
