/*
 * Maps audio ids to end-of-audio callbacks and takes an id out when its audio ends or everything
 * is stopped. Two locks share the work: the map's own guard covers brief lookups and changes,
 * while sm_ManageStopMutex keeps StopAll and a running callback apart.
 */
#include "bridge/PlayManager.h"

#include <optional>
#include <utility>

#include "bridge/PlayAudio.h"

std::mutex PlayManager::sm_ManageStopMutex;
base::Guarded<std::map<int, PlayManager::FinishCallback>> PlayManager::sm_finishCallBackList;

int PlayManager::Manage(int id, const FinishCallback& callback) {
    sm_finishCallBackList.with(
        [&](std::map<int, FinishCallback>& list) { list.insert_or_assign(id, callback); });
    PlayAudio::setFinishCallback(id, &PlayManager::_onAudioFinished);
    return id;
}

void PlayManager::StopAll() {
    std::lock_guard<std::mutex> lock(sm_ManageStopMutex);
    // The map is emptied before the first stop, so a finish that was waiting for the mutex finds
    // no entry afterwards and calls nothing.
    std::map<int, FinishCallback> managed = sm_finishCallBackList.with(
        [](std::map<int, FinishCallback>& list) { return std::exchange(list, {}); });
    for (const auto& entry : managed) {
        PlayAudio::stop(entry.first);
    }
}

void PlayManager::_onAudioFinished(int id, const std::string& filePath) {
    std::lock_guard<std::mutex> lock(sm_ManageStopMutex);
    // a copy: the callback may replace its own entry while it runs
    std::optional<FinishCallback> callback = sm_finishCallBackList.with(
        [&](std::map<int, FinishCallback>& list) -> std::optional<FinishCallback> {
            auto found = list.find(id);
            if (found == list.end()) {
                return std::nullopt;
            }
            return found->second;
        });
    if (!callback) {
        return;
    }
    // An id managed with an empty callback is merely there for StopAll; it is still forgotten
    // below.
    if (*callback) {
        (*callback)(id, filePath);
    }
    sm_finishCallBackList.with([&](std::map<int, FinishCallback>& list) { list.erase(id); });
}

size_t PlayManager::managedCount() {
    return sm_finishCallBackList.with(
        [](const std::map<int, FinishCallback>& list) { return list.size(); });
}
