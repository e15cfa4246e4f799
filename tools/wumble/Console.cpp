#include "Console.h"

#include <cstdio>
#include <mutex>

void say(const std::string& line) {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::fprintf(stdout, "wumble: %s\n", line.c_str());
    std::fflush(stdout);
}
