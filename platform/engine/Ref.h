// Main thread only.
#pragma once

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

protected:
    Ref() = default;

private:
    unsigned m_referenceCount = 1;
};

// Objects given up with autorelease(); released at the end of every frame.
class AutoreleasePool {
public:
    static AutoreleasePool& instance();
    void add(Ref* object);
    void clear();
    bool contains(const Ref* object) const;

private:
    std::vector<Ref*> m_objects;
};

}  // namespace engine
