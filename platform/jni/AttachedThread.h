// Any thread; one instance belongs to the thread that made it.
#pragma once

#include <jni.h>

namespace jni {

// The calling thread's JNIEnv. A thread the virtual machine does not know yet (a native
// worker, the short-lived id thread) is attached for the instance's lifetime and detached
// again; a Java thread, or one already attached further up its stack, is left as it is.
class AttachedThread {
public:
    explicit AttachedThread(JavaVM* vm);
    ~AttachedThread();
    AttachedThread(const AttachedThread&) = delete;
    AttachedThread& operator=(const AttachedThread&) = delete;

    // Null when the thread could not be attached.
    JNIEnv* env() const { return m_env; }

private:
    JavaVM* m_vm;
    JNIEnv* m_env = nullptr;
    bool m_attached = false;
};

}  // namespace jni
