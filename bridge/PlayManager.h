// Manage and StopAll: main thread. The finish handler runs where the audio engine notices
// the end; the stored callback runs there under sm_ManageStopMutex.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "base/Guarded.h"

// Keeps one end-of-audio callback per managed audio and stops them all at once.
class PlayManager {
public:
    using FinishCallback = std::function<void(int audioId, std::string filePath)>;

    // Replaces a callback stored under the same id; answers the id. Takes no lock that a
    // stored callback holds, so a callback may manage another audio.
    static int Manage(int id, const FinishCallback& callback);
    // Stops every managed audio in ascending id order, calling none of their callbacks, and
    // forgets them. Must not be called from a stored callback.
    static void StopAll();

    // The finish handler that Manage installs: the stored callback of the id, if any, runs
    // once; then the id is forgotten.
    static void _onAudioFinished(int id, const std::string& filePath);

    static size_t managedCount();

    // held while a stored callback runs and while StopAll stops
    static std::mutex sm_ManageStopMutex;

private:
    // Guards the map alone and is never held across a call out, so Manage (which a stored
    // callback may call under sm_ManageStopMutex) never waits for the callback's thread.
    static base::Guarded<std::map<int, FinishCallback>> sm_finishCallBackList;
};
