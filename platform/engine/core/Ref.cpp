/*
 * Counts references and destroys an object when its last one goes, with a pool that holds
 * references to be released later in one sweep.
 */
#include "engine/core/Ref.h"

#include <algorithm>
#include <cassert>

namespace engine {

Ref::~Ref() = default;

std::weak_ptr<const void> Ref::lifetimeToken() const {
    // Made on first request; the object holds the only lasting strong pointer, so the token
    // expires with it.
    if (!m_lifetime) {
        m_lifetime = std::make_shared<char>(0);
    }
    return m_lifetime;
}

void Ref::retain() {
    assert(m_referenceCount > 0);
    ++m_referenceCount;
}

void Ref::release() {
    assert(m_referenceCount > 0);
    if (--m_referenceCount == 0) {
        delete this;
    }
}

// Hands the caller's own reference to the pool without raising the count, so call it once per
// reference owned.
Ref* Ref::autorelease() {
    AutoreleasePool::instance().add(this);
    return this;
}

AutoreleasePool& AutoreleasePool::instance() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::add(Ref* object) {
    m_objects.push_back(object);
}

void AutoreleasePool::clear() {
    // a release may autorelease more objects; those wait for the next frame
    std::vector<Ref*> objects;
    objects.swap(m_objects);
    for (Ref* object : objects) {
        object->release();
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

}  // namespace engine
