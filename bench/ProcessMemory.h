// Any thread.
#pragma once

#include <fstream>
#include <string>

namespace bench {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), or -1.
inline long statusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, field.size() + 1, field + ":") == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

// Makes the peak resident size the present one; false when the system does not let it.
inline bool resetPeakResidentSize() {
    return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
}

}  // namespace bench
