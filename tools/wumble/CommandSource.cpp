/*
 * Yields command lines one at a time without waiting for typing: a script is read directly, while
 * a detached thread fills a locked queue from standard input.
 */
#include "CommandSource.h"

#include <iostream>
#include <thread>

CommandSource::CommandSource() : m_typed(std::make_shared<Typed>()) {
    // detached: a line being typed at exit is not waited for
    std::thread([typed = m_typed] {
        for (std::string line; std::getline(std::cin, line);) {
            std::lock_guard<std::mutex> lock(typed->mutex);
            typed->lines.push_back(line);
        }
        std::lock_guard<std::mutex> lock(typed->mutex);
        typed->ended = true;
    }).detach();
}

CommandSource::CommandSource(const std::string& scriptPath)
    : m_script(std::make_unique<std::ifstream>(scriptPath)) {}

std::optional<std::string> CommandSource::next() {
    if (m_script != nullptr) {
        std::string line;
        if (m_scriptEnded || !std::getline(*m_script, line)) {
            m_scriptEnded = true;
            return std::nullopt;
        }
        ++m_lineNumber;
        return line;
    }
    std::lock_guard<std::mutex> lock(m_typed->mutex);
    if (m_typed->lines.empty()) {
        return std::nullopt;
    }
    std::string line = std::move(m_typed->lines.front());
    m_typed->lines.pop_front();
    ++m_lineNumber;
    return line;
}

bool CommandSource::finished() const {
    if (m_script != nullptr) {
        // Turns true only after a next() that found nothing, not when the last line is handed out.
        return m_scriptEnded;
    }
    std::lock_guard<std::mutex> lock(m_typed->mutex);
    // Lines typed before the input ended still count, so both facts are read under one lock.
    return m_typed->ended && m_typed->lines.empty();
}
