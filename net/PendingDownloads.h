// Any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/Guarded.h"

namespace net {

// Downloads handed to the host and not yet ended or failed, by task id.
class PendingDownloads {
public:
    struct Entry {
        std::function<void(const std::string&)> end;
        std::function<void(const std::string&, const std::string&)> final;
    };

    static void add(const std::string& id, Entry entry);
    // Takes the entry out: the end or final report comes once.
    static std::optional<Entry> take(const std::string& id);
    static bool contains(const std::string& id);
    static size_t size();

private:
    static base::Guarded<std::map<std::string, Entry>>& entries();
};

}  // namespace net
