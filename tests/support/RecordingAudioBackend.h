// Any thread.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/audio/HeadlessAudioBackend.h"

namespace testsupport {

// The headless backend, noting which playbacks were stopped, in what order, and on which
// thread each started.
class RecordingAudioBackend : public engine::HeadlessAudioBackend {
public:
    explicit RecordingAudioBackend(double defaultLength = kDefaultLength)
        : HeadlessAudioBackend(defaultLength) {}

    // Noted before the base class is asked, so a start that it refuses is listed too.
    bool start(int audioId, const std::string& path, bool loop, float volume,
               EndHandler ended) override {
        {
            // The lock covers the note alone and is released before the base call, so nothing
            // called from there runs with it held.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_startThreads.push_back(std::this_thread::get_id());
        }
        return HeadlessAudioBackend::start(audioId, path, loop, volume, std::move(ended));
    }
    // Each call adds an entry: an id stopped twice is listed twice.
    void stop(int audioId) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped.push_back(audioId);
        }
        HeadlessAudioBackend::stop(audioId);
    }
    // Answers a copy made under the lock, which stays the same while other threads go on stopping
    // sounds.
    std::vector<int> stopped() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopped;
    }
    std::vector<std::thread::id> startThreads() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_startThreads;
    }

private:
    // Guards both lists; mutable so that the const readers can lock it.
    mutable std::mutex m_mutex;
    std::vector<int> m_stopped;
    std::vector<std::thread::id> m_startThreads;
};

}  // namespace testsupport
