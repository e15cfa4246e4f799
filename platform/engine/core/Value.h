// Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

// Boxed values that dictionaries and arrays hold.
class String : public Ref {
public:
    // The result belongs to the autorelease pool, as with the other create functions here; retain
    // it to keep it beyond the frame.
    static String* create(std::string text);
    // Refers into the object, so it is valid only while the String lives.
    const std::string& getString() const { return m_text; }

private:
    explicit String(std::string text) : m_text(std::move(text)) {}
    std::string m_text;
};

class Integer : public Ref {
public:
    static Integer* create(int value);
    int getValue() const { return m_value; }

private:
    explicit Integer(int value) : m_value(value) {}
    int m_value;
};

class Double : public Ref {
public:
    static Double* create(double value);
    double getValue() const { return m_value; }

private:
    explicit Double(double value) : m_value(value) {}
    double m_value;
};

class Float : public Ref {
public:
    static Float* create(float value);
    float getValue() const { return m_value; }

private:
    explicit Float(float value) : m_value(value) {}
    float m_value;
};

class Bool : public Ref {
public:
    static Bool* create(bool value);
    bool getValue() const { return m_value; }

private:
    explicit Bool(bool value) : m_value(value) {}
    bool m_value;
};

// Retains its elements; a null element is kept as null.
class Array : public Ref {
public:
    static Array* create();
    ~Array() override;

    void addObject(Ref* object);
    size_t count() const { return m_objects.size(); }
    // Throws std::out_of_range when the index is not below count(). The element may be null and is
    // not retained for the caller.
    Ref* getObjectAtIndex(size_t index) const { return m_objects.at(index); }
    // The live list, not a copy: addObject may invalidate iterators into it.
    const std::vector<Ref*>& objects() const { return m_objects; }

private:
    Array() = default;
    // Holds one reference to each element that is not null, given back in the destructor.
    std::vector<Ref*> m_objects;
};

// Keys enumerate in insertion order; setting an existing key replaces its value in place.
class Dictionary : public Ref {
public:
    static Dictionary* create();
    ~Dictionary() override;

    void setObject(Ref* object, const std::string& key);
    Ref* objectForKey(const std::string& key) const;
    void removeObjectForKey(const std::string& key);
    std::vector<std::string> allKeys() const;
    size_t count() const { return m_entries.size(); }
    const std::vector<std::pair<std::string, Ref*>>& entries() const { return m_entries; }

private:
    Dictionary() = default;
    // A vector keeps insertion order, at the price of a linear search per key. Keys are unique
    // because setObject looks for one before adding it.
    std::vector<std::pair<std::string, Ref*>> m_entries;
};

}  // namespace engine
