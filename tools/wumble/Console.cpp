/*
 * Prints marked lines and passes each to the listener, if there is one, under one mutex.
 */
#include "Console.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_mutex;
std::function<void(const std::string&)> g_listener;

}  // namespace

void say(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::fprintf(stdout, "wumble: %s\n", line.c_str());
    std::fflush(stdout);
    // The mutex is still held here, so a listener must not call say or setSayListener.
    if (g_listener) {
        g_listener(line);
    }
}

void setSayListener(std::function<void(const std::string& line)> listener) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_listener = std::move(listener);
}
