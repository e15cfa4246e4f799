/*
 * Keeps one process-wide map of entries by id behind a single lock; each call takes that lock
 * once, so a lookup and its removal cannot be split by another thread.
 */
#include "net/PendingDownloads.h"

namespace net {

base::Guarded<std::map<std::string, PendingDownloads::Entry>>& PendingDownloads::entries() {
    static auto* registry = new base::Guarded<std::map<std::string, Entry>>;
    return *registry;
}

void PendingDownloads::add(const std::string& id, Entry entry) {
    // An entry already stored under this id is replaced, and its callbacks are dropped uncalled.
    entries().with([&](auto& map) { map[id] = std::move(entry); });
}

std::optional<PendingDownloads::Entry> PendingDownloads::take(const std::string& id) {
    return entries().with([&](auto& map) -> std::optional<Entry> {
        auto found = map.find(id);
        if (found == map.end()) {
            return std::nullopt;
        }
        // Moved out first, because the erase destroys the stored entry.
        Entry entry = std::move(found->second);
        map.erase(found);
        return entry;
    });
}

bool PendingDownloads::contains(const std::string& id) {
    return entries().with([&](const auto& map) { return map.count(id) != 0; });
}

size_t PendingDownloads::size() {
    return entries().with([](const auto& map) { return map.size(); });
}

}  // namespace net
