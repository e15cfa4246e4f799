// Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "store/DataBase.h"

namespace store {

// Records a table class looked up by one key, kept while the store has not changed since they
// were read: any statement that may have changed a row of any table, a transaction's end and
// a reopened file drop them all. A card laid again, or the file of an audio played again,
// is then found without SQLite.
template <class Key, class Record>
class LookupMemo {
public:
    // The record for `key`: the kept one, or what `read` answers (then kept, unless the store
    // changed while it was read). `read` runs without the memo's lock.
    template <class Read>
    Record find(const Key& key, Read read) {
        const uint64_t before = DataBase::instance()->changeCount();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_changeCount == before) {
                const auto kept = m_records.find(key);
                if (kept != m_records.end()) {
                    return kept->second;
                }
            }
        }
        Record record = read();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (DataBase::instance()->changeCount() != before) {
            return record;  // it may be older than what the store holds now
        }
        if (m_changeCount != before || m_records.size() >= kMostRecords) {
            m_records.clear();
            m_changeCount = before;
        }
        m_records.insert_or_assign(key, record);
        return record;
    }

private:
    // far more than the cards a family lays, and little memory at that
    static constexpr std::size_t kMostRecords = 4096;

    std::mutex m_mutex;
    uint64_t m_changeCount = UINT64_MAX;
    std::unordered_map<Key, Record> m_records;
};

}  // namespace store
