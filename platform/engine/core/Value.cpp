/*
 * Creates boxed values and the containers that hold them, with ownership kept by reference
 * counting. Each create hands the new object's only reference to the autorelease pool, so a caller
 * that wants it beyond the next clearing must retain it or put it in a container. Array and
 * Dictionary retain what they are given and release it when it is replaced or removed, or when the
 * container is destroyed. Null entries are stored but take no part in the counting.
 */
#include "engine/core/Value.h"

#include <algorithm>

namespace engine {

String* String::create(std::string text) {
    auto* object = new String(std::move(text));
    object->autorelease();
    return object;
}

Integer* Integer::create(int value) {
    auto* object = new Integer(value);
    object->autorelease();
    return object;
}

Double* Double::create(double value) {
    auto* object = new Double(value);
    object->autorelease();
    return object;
}

Float* Float::create(float value) {
    auto* object = new Float(value);
    object->autorelease();
    return object;
}

Bool* Bool::create(bool value) {
    auto* object = new Bool(value);
    object->autorelease();
    return object;
}

Array* Array::create() {
    auto* object = new Array();
    object->autorelease();
    return object;
}

Array::~Array() {
    for (Ref* object : m_objects) {
        if (object != nullptr) {
            object->release();
        }
    }
}

void Array::addObject(Ref* object) {
    if (object != nullptr) {
        object->retain();
    }
    m_objects.push_back(object);
}

Dictionary* Dictionary::create() {
    auto* object = new Dictionary();
    object->autorelease();
    return object;
}

Dictionary::~Dictionary() {
    for (auto& entry : m_entries) {
        if (entry.second != nullptr) {
            entry.second->release();
        }
    }
}

void Dictionary::setObject(Ref* object, const std::string& key) {
    // Retained before the old value is released, so that setting the object a key already holds
    // cannot destroy it.
    if (object != nullptr) {
        object->retain();
    }
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const auto& entry) { return entry.first == key; });
    if (it == m_entries.end()) {
        m_entries.emplace_back(key, object);
        return;
    }
    if (it->second != nullptr) {
        it->second->release();
    }
    it->second = object;
}

Ref* Dictionary::objectForKey(const std::string& key) const {
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const auto& entry) { return entry.first == key; });
    // Null means either a missing key or a stored null. The pointer is borrowed, not retained for
    // the caller.
    return it == m_entries.end() ? nullptr : it->second;
}

void Dictionary::removeObjectForKey(const std::string& key) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const auto& entry) { return entry.first == key; });
    if (it == m_entries.end()) {
        return;
    }
    if (it->second != nullptr) {
        it->second->release();
    }
    // Later entries move up by one, so the order of the rest stays.
    m_entries.erase(it);
}

// The keys are copies, so entries can be removed while walking them.
std::vector<std::string> Dictionary::allKeys() const {
    std::vector<std::string> keys;
    keys.reserve(m_entries.size());
    for (const auto& entry : m_entries) {
        keys.push_back(entry.first);
    }
    return keys;
}

}  // namespace engine
