// Any thread.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "base/Guarded.h"

namespace net {

// Work handed to the host and not yet reported back, by id. Each kind of entry has a
// registry and a lock of its own.
template <typename EntryType>
class PendingRegistry {
public:
    using Entry = EntryType;

    static void add(const std::string& id, Entry entry) {
        entries().with([&](auto& map) { map[id] = std::move(entry); });
    }

    // Takes the entry out: an id is reported once.
    static std::optional<Entry> take(const std::string& id) {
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

    static bool contains(const std::string& id) {
        return entries().with([&](const auto& map) { return map.count(id) != 0; });
    }

    static size_t size() {
        return entries().with([](const auto& map) { return map.size(); });
    }

private:
    static base::Guarded<std::map<std::string, Entry>>& entries() {
        // never destroyed: host threads may still report while the process exits
        static auto* registry = new base::Guarded<std::map<std::string, Entry>>;
        return *registry;
    }
};

}  // namespace net
