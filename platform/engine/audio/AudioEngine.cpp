/*
 * Keeps one locked table of playbacks by id and passes each command to the backend that started
 * the playback. A command changes or removes the entry under the lock, copies out the shared
 * pointers it needs and calls the backend only after the lock is released, because a backend may
 * report an end from any thread and that report takes the same lock. Stopping, ending, failing to
 * start and changing the backend all remove the entry.
 */
#include "engine/audio/AudioEngine.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "base/Guarded.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// Holds its own backend, so a playback is still paused or stopped through the one that started it
// after the current backend has been replaced.
struct Playback {
    std::string filePath;  // as the caller named it; the finish callback gets it back
    AudioState state = AudioState::Playing;
    AudioEngine::FinishCallback callback;
    std::shared_ptr<AudioBackend> backend;
};

struct Playbacks {
    std::map<int, Playback> byId;
    std::shared_ptr<AudioBackend> backend;
    // Counts up from 0 and is not wound back when playbacks go, so a late report for an old id
    // does not hit a newer playback. Zero is a valid id.
    int nextId = 0;
};

base::Guarded<Playbacks>& playbacks() {
    static base::Guarded<Playbacks> table;
    return table;
}

// Call with the table's lock held: it may create the headless backend on first use.
std::shared_ptr<AudioBackend> currentBackend(Playbacks& table) {
    if (!table.backend) {
        table.backend = std::make_shared<HeadlessAudioBackend>();
    }
    return table.backend;
}

// Changes the state of the chosen playbacks and answers them with their backends, so that the
// backend can be told once the lock is released.
template <typename Choose>
std::vector<std::pair<int, std::shared_ptr<AudioBackend>>> mark(Choose choose, AudioState state) {
    return playbacks().with([&](Playbacks& table) {
        std::vector<std::pair<int, std::shared_ptr<AudioBackend>>> chosen;
        for (auto& [id, playback] : table.byId) {
            if (choose(id, playback)) {
                playback.state = state;
                chosen.emplace_back(id, playback.backend);
            }
        }
        return chosen;
    });
}

}  // namespace

// The entry goes into the table before the backend starts, since the end may be reported from
// another thread before start() has even returned; a report without an entry would be dropped.
int AudioEngine::play(const std::string& filePath, bool loop, float volume,
                      const AudioProfile* profile) {
    (void)profile;  // every playback shares the default profile
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
    if (fullPath.empty()) {
        log(LogPriority::Warn, "AudioEngine", "no audio file " + filePath);
        return kInvalidAudioId;
    }
    auto [id, backend] = playbacks().with([&](Playbacks& table) {
        const int newId = table.nextId++;
        std::shared_ptr<AudioBackend> chosen = currentBackend(table);
        // The callback starts out empty; setFinishCallback fills it in once the caller knows the
        // id.
        table.byId[newId] = Playback{filePath, AudioState::Playing, {}, chosen};
        return std::make_pair(newId, chosen);
    });
    const int audioId = id;
    if (!backend->start(audioId, fullPath, loop, volume,
                        [audioId](bool completed) { onEnded(audioId, completed); })) {
        playbacks().with([&](Playbacks& table) { table.byId.erase(audioId); });
        log(LogPriority::Warn, "AudioEngine", "cannot play " + filePath);
        return kInvalidAudioId;
    }
    return audioId;
}

void AudioEngine::pause(int audioId) {
    // Only a playing entry is chosen, so pausing twice or pausing an unknown id reaches no
    // backend.
    for (auto& [id, backend] : mark(
             [&](int candidate, const Playback&p) {
                 return candidate == audioId && p.state == AudioState::Playing;
             },
             AudioState::Paused)) {
        backend->pause(id);
    }
}

void AudioEngine::pauseAll() {
    for (auto& [id, backend] :
         mark([](int, const Playback& p) { return p.state == AudioState::Playing; },
              AudioState::Paused)) {
        backend->pause(id);
    }
}

void AudioEngine::resume(int audioId) {
    for (auto& [id, backend] : mark(
             [&](int candidate, const Playback&p) {
                 return candidate == audioId && p.state == AudioState::Paused;
             },
             AudioState::Playing)) {
        backend->resume(id);
    }
}

void AudioEngine::resumeAll() {
    for (auto& [id, backend] :
         mark([](int, const Playback& p) { return p.state == AudioState::Paused; },
              AudioState::Playing)) {
        backend->resume(id);
    }
}

void AudioEngine::stop(int audioId) {
    std::shared_ptr<AudioBackend> backend = playbacks().with([&](Playbacks& table) {
        auto found = table.byId.find(audioId);
        if (found == table.byId.end()) {
            return std::shared_ptr<AudioBackend>();
        }
        std::shared_ptr<AudioBackend> owner = found->second.backend;
        // Erasing before the backend is told means that an end noticed in the meantime finds no
        // entry and calls nobody.
        table.byId.erase(found);
        return owner;
    });
    if (backend) {
        backend->stop(audioId);
    }
}

void AudioEngine::stopAll() {
    // Taking the whole map leaves an empty table at once; playbacks begun after this point are not
    // touched by the loop below.
    std::map<int, Playback> stopped =
        playbacks().with([](Playbacks& table) { return std::exchange(table.byId, {}); });
    for (auto& [id, playback] : stopped) {
        playback.backend->stop(id);
    }
}

AudioState AudioEngine::getState(int audioId) {
    return playbacks().with([&](const Playbacks& table) {
        auto found = table.byId.find(audioId);
        return found == table.byId.end() ? AudioState::Error : found->second.state;
    });
}

// Does nothing for an id that has already ended or was stopped.
void AudioEngine::setFinishCallback(int audioId, FinishCallback callback) {
    playbacks().with([&](Playbacks& table) {
        auto found = table.byId.find(audioId);
        if (found != table.byId.end()) {
            found->second.callback = std::move(callback);
        }
    });
}

const AudioProfile& AudioEngine::getDefaultProfile() {
    static const AudioProfile profile;
    return profile;
}

size_t AudioEngine::getPlayingAudioCount() {
    // Paused playbacks are counted too, as they stay in the table.
    return playbacks().with([](const Playbacks& table) { return table.byId.size(); });
}

void AudioEngine::setBackend(std::shared_ptr<AudioBackend> backend) {
    std::map<int, Playback> stopped = playbacks().with([&](Playbacks& table) {
        // A null backend is accepted: the next use then creates a headless one.
        table.backend = std::move(backend);
        return std::exchange(table.byId, {});
    });
    for (auto& [id, playback] : stopped) {
        playback.backend->stop(id);
    }
}

std::shared_ptr<AudioBackend> AudioEngine::getBackend() {
    return playbacks().with([](Playbacks& table) { return currentBackend(table); });
}

void AudioEngine::onEnded(int audioId, bool completed) {
    // Moving the entry out under the lock lets either this report or a stop have it, not both. The
    // callback then runs unlocked and may call the engine again, for instance to play the next
    // file.
    std::optional<Playback> ended = playbacks().with([&](Playbacks& table) {
        std::optional<Playback> taken;
        auto found = table.byId.find(audioId);
        if (found != table.byId.end()) {
            taken = std::move(found->second);
            table.byId.erase(found);
        }
        return taken;
    });
    // a stopped playback is gone already and reports nothing
    if (ended && completed && ended->callback) {
        ended->callback(audioId, ended->filePath);
    }
}

}  // namespace engine
