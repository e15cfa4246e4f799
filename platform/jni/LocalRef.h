// The thread that owns the JNIEnv only.
#pragma once

#include <jni.h>

namespace jni {

// A JNI local reference, deleted when it goes out of scope. A thread attached from native
// code keeps its local references until it detaches, and a native called in a loop by a
// Java thread until it returns, so none is left to the frame.
template <typename T>
class LocalRef {
public:
    LocalRef(JNIEnv* env, T ref) : m_env(env), m_ref(ref) {}
    ~LocalRef() {
        if (m_ref) {
            m_env->DeleteLocalRef(m_ref);
        }
    }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    LocalRef(LocalRef&& other) noexcept : m_env(other.m_env), m_ref(other.m_ref) {
        other.m_ref = nullptr;
    }
    LocalRef& operator=(LocalRef&&) = delete;

    T get() const { return m_ref; }
    explicit operator bool() const { return m_ref != nullptr; }

private:
    JNIEnv* m_env;
    T m_ref;
};

}  // namespace jni
