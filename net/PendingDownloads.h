// Any thread.
#pragma once

#include <functional>
#include <string>

#include "net/PendingRegistry.h"

namespace net {

struct PendingDownload {
    std::function<void(const std::string&)> end;
    std::function<void(const std::string&, const std::string&)> final;
};

// Downloads handed to the host and not yet ended or failed, by task id.
using PendingDownloads = PendingRegistry<PendingDownload>;

}  // namespace net
