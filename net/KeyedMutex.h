// Any thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace net {

// One lock per key, made on demand and dropped when nobody holds or waits for it:
// work on one key is serialised, work on different keys runs side by side.
class KeyedMutex {
public:
    class Lock {
    public:
        Lock(Lock&& other) noexcept;
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        Lock& operator=(Lock&&) = delete;
        ~Lock();

    private:
        friend class KeyedMutex;
        struct Slot;
        Lock(KeyedMutex* owner, std::string key, std::shared_ptr<Slot> slot);

        KeyedMutex* m_owner;
        std::string m_key;
        std::shared_ptr<Slot> m_slot;
    };

    Lock lock(const std::string& key);

    // keys with a lock held or awaited; for tests
    size_t activeKeys() const;

private:
    void release(const std::string& key, const std::shared_ptr<Lock::Slot>& slot);

    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<Lock::Slot>> m_slots;
};

}  // namespace net
