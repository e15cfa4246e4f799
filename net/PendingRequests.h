// Any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/Guarded.h"

namespace net {

// Requests handed to the host and not yet answered, by request id.
class PendingRequests {
public:
    // (request id, second text, body)
    using Function =
        std::function<void(const std::string&, const std::string&, const std::string&)>;
    struct Entry {
        Function answered;
        Function failed;
    };

    static void add(const std::string& id, Entry entry);
    // Takes the entry out: an id is answered once.
    static std::optional<Entry> take(const std::string& id);
    static bool contains(const std::string& id);
    static size_t size();

private:
    static base::Guarded<std::map<std::string, Entry>>& entries();
};

}  // namespace net
