// Any thread.
#pragma once

#include <functional>
#include <string>

#include "net/PendingRegistry.h"

namespace net {

struct PendingRequest {
    // (request id, second text, body)
    using Function =
        std::function<void(const std::string&, const std::string&, const std::string&)>;
    Function answered;
    Function failed;
};

// Requests handed to the host and not yet answered, by request id.
using PendingRequests = PendingRegistry<PendingRequest>;

}  // namespace net
