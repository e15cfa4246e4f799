// Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Percentile.h"

namespace bench {

// The floor of a frame: the median milliseconds of copying one 1920 x 1080 frame of 32-bit
// pixels with memcpy, over `runs` copies; -1 when a copy came out wrong.
inline double memcpyFrameMs(int runs) {
    using Clock = std::chrono::steady_clock;
    std::vector<uint32_t> from(1920u * 1080u, 0x80402010u);
    std::vector<uint32_t> to(from.size());
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        from[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
        const auto start = Clock::now();
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (to[static_cast<size_t>(i)] != static_cast<uint32_t>(i)) {
            return -1;
        }
    }
    return median(samples);
}

}  // namespace bench
