// Main thread only.
#pragma once

#include <string>

#include "engine/core/Log.h"

namespace testsupport {

// How many of the lines logged since the last clear hold `text`.
inline int logCount(const std::string& text) {
    int count = 0;
    for (const auto& line : engine::LogBuffer::lines()) {
        if (line.find(text) != std::string::npos) {
            ++count;
        }
    }
    return count;
}

}  // namespace testsupport
