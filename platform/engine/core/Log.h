// Any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class LogPriority { Verbose, Debug, Info, Warn, Error };

// The platform log: each line is written as "<P>/<tag>: <message>", as the phone's
// log shows it, to standard error, and kept so that tests can read it back.
void log(LogPriority priority, const std::string& tag, const std::string& message);
void logf(LogPriority priority, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

class LogBuffer {
public:
    static std::vector<std::string> lines();
    static void clear();
    static bool contains(const std::string& text);
    // silenced by default in tests; the desktop program echoes
    static void setEcho(bool echo);
    // Told of each line as it is logged, on the logging thread and in order; it must not
    // log itself. Empty: nobody is told.
    static void setListener(std::function<void(const std::string& line)> listener);
};

}  // namespace engine
