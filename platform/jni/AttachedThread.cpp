/*
 * Asks the virtual machine for the calling thread's environment and attaches only when the thread
 * is reported as detached.
 */
#include "jni/AttachedThread.h"

namespace jni {

AttachedThread::AttachedThread(JavaVM* vm) : m_vm(vm) {
    if (!m_vm) {
        return;
    }
    void* env = nullptr;
    const jint state = m_vm->GetEnv(&env, JNI_VERSION_1_6);
    if (state == JNI_OK) {
        m_env = static_cast<JNIEnv*>(env);
        return;
    }
    if (state != JNI_EDETACHED) {
        return;
    }
    JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("wumble-native"), nullptr};
    if (m_vm->AttachCurrentThread(&env, &args) == JNI_OK) {
        m_env = static_cast<JNIEnv*>(env);
        m_attached = true;
    }
}

AttachedThread::~AttachedThread() {
    // Detaching a thread that was found attached would invalidate the JNIEnv that code further up
    // its stack still uses.
    if (m_attached) {
        m_vm->DetachCurrentThread();
    }
}

}  // namespace jni
