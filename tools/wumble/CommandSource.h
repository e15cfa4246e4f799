// Main thread only; a terminal is read on a thread of its own.
#pragma once

#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The lines the program acts on: a script file's, or what the user types.
class CommandSource {
public:
    // Reads the terminal (standard input).
    CommandSource();
    // Reads the file; check isOpen.
    explicit CommandSource(const std::string& scriptPath);
    CommandSource(const CommandSource&) = delete;
    CommandSource& operator=(const CommandSource&) = delete;

    bool isOpen() const { return m_script == nullptr || m_script->is_open(); }
    bool fromScript() const { return m_script != nullptr; }

    // The next line when one is there; nothing while the user has not typed one.
    std::optional<std::string> next();
    // No line will come any more.
    bool finished() const;
    // The number of the line last answered, from 1.
    int lineNumber() const { return m_lineNumber; }

private:
    struct Typed {
        std::mutex mutex;
        std::deque<std::string> lines;
        bool ended = false;
    };

    std::unique_ptr<std::ifstream> m_script;
    bool m_scriptEnded = false;
    // shared with the reading thread, which may outlive this source at exit
    std::shared_ptr<Typed> m_typed;
    int m_lineNumber = 0;
};
