// Main thread only.
#pragma once

#include <memory>
#include <vector>

namespace engine {

// Intrusive reference count. A new object holds one reference; create()
// functions hand it to the autorelease pool, so it lives to the end of the frame
// unless somebody (a parent node, a container) retains it.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    void release();
    Ref* autorelease();
    unsigned getReferenceCount() const { return m_referenceCount; }

    // Expires when the object is destroyed; what WeakPtr watches.
    std::weak_ptr<const void> lifetimeToken() const;

protected:
    Ref() = default;

private:
    unsigned m_referenceCount = 1;
    mutable std::shared_ptr<const void> m_lifetime;
};

// A pointer that answers null once its object has been destroyed. Checking it is
// safe on any thread; using the object is not (Ref is main-thread only).
template <typename T>
class WeakPtr {
public:
    WeakPtr() = default;
    explicit WeakPtr(T* object) : m_object(object) {
        if (object != nullptr) {
            m_token = object->lifetimeToken();
        }
    }

    T* get() const { return m_token.expired() ? nullptr : m_object; }
    bool expired() const { return m_token.expired(); }

private:
    T* m_object = nullptr;
    std::weak_ptr<const void> m_token;
};

// Points `slot` at `object`, retaining the new object before releasing the old one, so that
// handing the same object again never lets it go.
template <typename T>
void setRetained(T*& slot, T* object) {
    if (object == slot) {
        return;
    }
    if (object != nullptr) {
        object->retain();
    }
    if (slot != nullptr) {
        slot->release();
    }
    slot = object;
}

// The second step of two-step creation: answers the object handed to the
// autorelease pool when its init succeeded, else gives it up and answers null.
// A node that failed is cleaned up first: an action its init started holds it, and
// must not outlive it.
template <typename T>
T* finishCreate(T* object, bool initialised) {
    if (!initialised) {
        if constexpr (requires { object->cleanup(); }) {
            object->cleanup();
        }
        object->release();
        return nullptr;
    }
    object->autorelease();
    return object;
}

// Objects given up with autorelease(); released at the end of every frame.
class AutoreleasePool {
public:
    static AutoreleasePool& instance();
    void add(Ref* object);
    void clear();
    bool contains(const Ref* object) const;
    bool empty() const { return m_objects.empty(); }

private:
    std::vector<Ref*> m_objects;
};

}  // namespace engine
