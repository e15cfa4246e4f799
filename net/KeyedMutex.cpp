/*
 * Serialises work per key. lock finds or makes the key's slot under m_mutex, counts itself as a
 * user and then waits on the slot's own mutex; the Lock it returns unlocks on destruction and
 * calls release, which drops the slot with its last user.
 */
#include "net/KeyedMutex.h"

namespace net {

struct KeyedMutex::Lock::Slot {
    std::mutex mutex;
    size_t users = 0;  // under the owner's m_mutex
};

KeyedMutex::Lock::Lock(KeyedMutex* owner, std::string key, std::shared_ptr<Slot> slot)
    : m_owner(owner), m_key(std::move(key)), m_slot(std::move(slot)) {}

KeyedMutex::Lock::Lock(Lock&& other) noexcept
    : m_owner(other.m_owner), m_key(std::move(other.m_key)), m_slot(std::move(other.m_slot)) {
    // The moved-from lock must not unlock a second time.
    other.m_owner = nullptr;
}

KeyedMutex::Lock::~Lock() {
    if (m_owner != nullptr && m_slot) {
        m_slot->mutex.unlock();
        m_owner->release(m_key, m_slot);
    }
}

KeyedMutex::Lock KeyedMutex::lock(const std::string& key) {
    std::shared_ptr<Lock::Slot> slot;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto& entry = m_slots[key];
        if (!entry) {
            entry = std::make_shared<Lock::Slot>();
        }
        // Counted before waiting: otherwise the holder's release could erase the slot and a later
        // caller would get a second mutex for the same key.
        ++entry->users;
        slot = entry;
    }
    // Waiting happens outside m_mutex, which the holder needs for its release.
    slot->mutex.lock();
    return Lock(this, key, std::move(slot));
}

void KeyedMutex::release(const std::string& key, const std::shared_ptr<Lock::Slot>& slot) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (--slot->users == 0) {
        auto found = m_slots.find(key);
        if (found != m_slots.end() && found->second == slot) {
            m_slots.erase(found);
        }
    }
}

size_t KeyedMutex::activeKeys() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_slots.size();
}

}  // namespace net
