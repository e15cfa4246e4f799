/*
 * Formats log lines, echoes them to standard error, hands them to one optional listener and keeps
 * them in memory for reading back. logf renders its arguments and passes the text to log, which
 * does the rest under the one mutex that guards the kept lines and the listener. The echo switch
 * lives outside that mutex, as an atomic.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace engine {

namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::function<void(const std::string&)> listener;
};

// Built on first use, so that logging also works while other globals are still being initialised.
LogState& state() {
    static LogState logState;
    return logState;
}

std::atomic<bool> g_echo{true};

// keeps a long-running program from growing without bound
constexpr size_t kMaxKeptLines = 100000;

char priorityLetter(LogPriority priority) {
    switch (priority) {
        case LogPriority::Verbose:
            return 'V';
        case LogPriority::Debug:
            return 'D';
        case LogPriority::Info:
            return 'I';
        case LogPriority::Warn:
            return 'W';
        case LogPriority::Error:
            return 'E';
    }
    return '?';
}

}  // namespace

void log(LogPriority priority, const std::string& tag, const std::string& message) {
    std::string line;
    line.reserve(tag.size() + message.size() + 3);
    line += priorityLetter(priority);
    line += '/';
    line += tag;
    line += ": ";
    line += message;

    auto& s = state();
    // Held to the end, so echo, listener and buffer get the lines in the same order. The mutex is
    // not recursive: a listener that reads or clears the buffer would deadlock.
    std::lock_guard<std::mutex> lock(s.mutex);
    if (g_echo.load(std::memory_order_relaxed)) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    if (s.lines.size() >= kMaxKeptLines) {
        // Dropping half at once keeps the costly shift rare: at 100000 lines the oldest 50000 go,
        // and the next shift comes 50000 lines later.
        s.lines.erase(s.lines.begin(), s.lines.begin() + kMaxKeptLines / 2);
    }
    if (s.listener) {
        s.listener(line);
    }
    s.lines.push_back(std::move(line));
}

void LogBuffer::setListener(std::function<void(const std::string& line)> listener) {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.listener = std::move(listener);
}

void logf(LogPriority priority, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures, on a copy because it uses the arguments up. For "%d" and 42 it
    // gives 2, and the second pass writes two characters plus the terminator, hence size() + 1. A
    // negative length means a formatting error and logs an empty message.
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) {
        std::vsnprintf(message.data(), message.size() + 1, format, args);
    }
    va_end(args);
    log(priority, tag, message);
}

std::vector<std::string> LogBuffer::lines() {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.lines;
}

void LogBuffer::clear() {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.lines.clear();
}

bool LogBuffer::contains(const std::string& text) {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (const auto& line : s.lines) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void LogBuffer::setEcho(bool echo) {
    g_echo.store(echo, std::memory_order_relaxed);
}

}  // namespace engine
