/*
 * Stores entries by id in one shared map under one lock, from add until take hands them back; when
 * two threads take the same id, one gets the entry and the other nullopt.
 */
#include "net/PendingRequests.h"

namespace net {

base::Guarded<std::map<std::string, PendingRequests::Entry>>& PendingRequests::entries() {
    static auto* registry = new base::Guarded<std::map<std::string, Entry>>;
    return *registry;
}

void PendingRequests::add(const std::string& id, Entry entry) {
    entries().with([&](auto& map) { map[id] = std::move(entry); });
}

std::optional<PendingRequests::Entry> PendingRequests::take(const std::string& id) {
    return entries().with([&](auto& map) -> std::optional<Entry> {
        auto found = map.find(id);
        if (found == map.end()) {
            return std::nullopt;
        }
        Entry entry = std::move(found->second);
        map.erase(found);
        return entry;
    });
}

bool PendingRequests::contains(const std::string& id) {
    // Only a snapshot: another thread may take the entry right afterwards, so act on the result of
    // take instead.
    return entries().with([&](const auto& map) { return map.count(id) != 0; });
}

size_t PendingRequests::size() {
    return entries().with([](const auto& map) { return map.size(); });
}

}  // namespace net
