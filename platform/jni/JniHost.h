// Any thread: a thread the virtual machine does not know is attached for the call and detached.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

#include "host/Host.h"

namespace jni {

// The host layer reached through a Java virtual machine: every call looks the class up
// (FindClass, then the app's class loader, which a thread attached from native code needs on
// the phone), then the static method by name and signature. A lookup that fails is cleared and
// the call skipped. An exception the method throws is cleared and logged; the call then
// answers false or "". Arguments are texts; the answer may be V, Z or a String.
class JniHost : public host::Host {
public:
    // `classLoader` is a local or global reference to the loader of the app's classes, or
    // null; the host keeps a global reference of its own.
    JniHost(JavaVM* vm, JNIEnv* env, jobject classLoader);
    ~JniHost() override;
    JniHost(const JniHost&) = delete;
    JniHost& operator=(const JniHost&) = delete;

    host::CallResult callStatic(const std::string& className, const std::string& method,
                                const std::string& signature,
                                const std::vector<std::string>& arguments) override;

    // The class by its JNI name as this host finds it: a local reference, or null with no
    // exception pending.
    jclass findClass(JNIEnv* env, const std::string& jniClassName) const;

private:
    JavaVM* m_vm;
    jobject m_classLoader = nullptr;  // global reference
    jmethodID m_loadClass = nullptr;  // ClassLoader.loadClass(String)
};

}  // namespace jni
