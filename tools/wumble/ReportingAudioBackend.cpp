/*
 * Plays audio through a GStreamer backend and prints a line as playbacks start, end or are
 * stopped. A playback is entered in m_playbacks before its backend is asked to start it, and
 * leaves through forget, which the end handler, stop and a failed start call. An entry holds the
 * backend it was started on, so pause, resume and stop still reach a playback begun before
 * fallBack replaced m_backend. One mutex guards this state; it is not recursive, and it is let go
 * before a backend is told to start, pause, resume or stop.
 */
#include "ReportingAudioBackend.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "Console.h"

namespace {

namespace fs = std::filesystem;

// The error_code overload makes a path that cannot be examined count as absent instead of
// throwing.
bool exists(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// a sound server's socket, or a sound card
bool soundOutputLikely() {
    // A server named in the environment is believed without a probe, since it need not have a
    // socket on this machine.
    if (const char* server = std::getenv("PULSE_SERVER"); server != nullptr && *server) {
        return true;
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
        if (exists(std::string(runtime) + "/pulse/native") ||
            exists(std::string(runtime) + "/pipewire-0")) {
            return true;
        }
    }
    return exists("/dev/snd");
}

// Shortens a path for a printed line when it lies below the current folder: from /work,
// /work/res/a.mp3 becomes res/a.mp3, while /tmp/a.mp3 would become ../tmp/a.mp3 and is printed
// whole. The test is purely textual, so the file need not exist.
std::string shown(const std::string& path) {
    std::error_code error;
    const fs::path relative = fs::path(path).lexically_proximate(fs::current_path(error));
    const std::string text = relative.string();
    return error || text.compare(0, 2, "..") == 0 ? path : text;
}

std::shared_ptr<desktop::GStreamerAudioBackend> makeBackend(const std::string& sink) {
    desktop::GStreamerAudioBackend::Options options;
    options.sink = sink;
    return std::make_shared<desktop::GStreamerAudioBackend>(options);
}

}  // namespace

std::string ReportingAudioBackend::chooseSink(const std::string& requested) {
    if (!requested.empty()) {
        return requested;
    }
    if (const char* sink = std::getenv("WUMBLE_AUDIO_SINK"); sink != nullptr && *sink) {
        return sink;
    }
    return soundOutputLikely() ? "autoaudiosink" : kFakeSink;
}

// The prefix test takes in "fakesink" with or without properties after it; fallBack then has
// nothing left to switch to.
ReportingAudioBackend::ReportingAudioBackend(const std::string& sink)
    : m_backend(makeBackend(sink)), m_fake(sink.rfind("fakesink", 0) == 0) {}

ReportingAudioBackend::~ReportingAudioBackend() = default;

std::string ReportingAudioBackend::sink() const {
    return current()->sinkDescription();
}

std::shared_ptr<ReportingAudioBackend::Backend> ReportingAudioBackend::current() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_backend;
}

// Switches later starts to the fake sink, once per run. Null means the fake sink is already in
// use, so a start that failed there is final.
std::shared_ptr<ReportingAudioBackend::Backend> ReportingAudioBackend::fallBack() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fake) {
        return nullptr;
    }
    say("the sink \"" + m_backend->sinkDescription() + "\" cannot play here; playing into \"" +
        kFakeSink + "\" from now on");
    m_backend = makeBackend(kFakeSink);
    m_fake = true;
    return m_backend;
}

// The caller gets a shared owner, so the backend outlives the lock even if the entry is erased
// meanwhile. Null for an id that is not playing, which turns pause, resume and stop into no-ops.
std::shared_ptr<ReportingAudioBackend::Backend> ReportingAudioBackend::backendOf(
    int audioId) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto playback = m_playbacks.find(audioId);
    return playback != m_playbacks.end() ? playback->second.backend : nullptr;
}

std::string ReportingAudioBackend::forget(int audioId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto playback = m_playbacks.find(audioId);
    if (playback == m_playbacks.end()) {
        return {};
    }
    std::string path = std::move(playback->second.path);
    m_playbacks.erase(playback);
    return path;
}

bool ReportingAudioBackend::start(int audioId, const std::string& path, bool loop, float volume,
                                  EndHandler ended) {
    auto reportEnd = [this, audioId, ended](bool completed) {
        // The path comes back from forget because the entry is gone afterwards; the lock is free
        // again by the time the caller's handler runs.
        const std::string played = forget(audioId);
        say("audio " + std::to_string(audioId) + (completed ? " finished " : " broke off ") +
            shown(played));
        if (ended) {
            ended(completed);
        }
    };
    std::shared_ptr<Backend> backend = current();
    {
        // Entered before the start, because the end may be reported on another thread before start
        // returns, and forget must find the path by then.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_playbacks[audioId] = Playback{path, backend};
    }
    bool started = backend->start(audioId, path, loop, volume, reportEnd);
    // A missing file would fail on any sink, so it must not move the rest of the run to the fake
    // one.
    if (!started && exists(path)) {
        if (std::shared_ptr<Backend> fake = fallBack()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_playbacks[audioId].backend = fake;
            }
            started = fake->start(audioId, path, loop, volume, reportEnd);
        }
    }
    if (!started) {
        forget(audioId);
        say("audio " + std::to_string(audioId) + " cannot play " + shown(path));
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_started.push_back(path);
    }
    say("audio " + std::to_string(audioId) + " started " + shown(path));
    return true;
}

std::vector<std::string> ReportingAudioBackend::playing() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> paths;
    for (const auto& [id, playback] : m_playbacks) {
        paths.push_back(playback.path);
    }
    return paths;
}

std::vector<std::string> ReportingAudioBackend::takeStarted() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Emptied under the same lock as it is read, so a start is handed out once and none is lost
    // between two calls.
    return std::exchange(m_started, {});
}

void ReportingAudioBackend::pause(int audioId) {
    if (auto backend = backendOf(audioId)) {
        backend->pause(audioId);
        say("audio " + std::to_string(audioId) + " paused");
    }
}

void ReportingAudioBackend::resume(int audioId) {
    if (auto backend = backendOf(audioId)) {
        backend->resume(audioId);
        say("audio " + std::to_string(audioId) + " resumed");
    }
}

void ReportingAudioBackend::stop(int audioId) {
    std::shared_ptr<Backend> backend = backendOf(audioId);
    if (!backend) {
        return;
    }
    backend->stop(audioId);
    say("audio " + std::to_string(audioId) + " stopped " + shown(forget(audioId)));
}
