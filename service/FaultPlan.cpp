/*
 * Keeps the faults to play, keyed by path, and hands them out one request at a time. The static
 * makers build a Fault that once() can limit to a single request; set() stores it and take() finds
 * it and counts it down under the same lock, so two requests cannot both use up the last turn.
 */
#include "service/FaultPlan.h"

namespace service {

Fault Fault::delayed(std::chrono::milliseconds delay) {
    Fault fault;
    fault.delay = delay;
    return fault;
}

Fault Fault::droppedConnection() {
    Fault fault;
    fault.failure = Failure::DropConnection;
    return fault;
}

Fault Fault::serverError() {
    Fault fault;
    fault.failure = Failure::ServerError;
    return fault;
}

Fault Fault::notJson() {
    Fault fault;
    fault.failure = Failure::NotJson;
    return fault;
}

Fault Fault::once() const {
    Fault fault = *this;
    fault.times = 1;
    return fault;
}

void FaultPlan::set(const std::string& path, Fault fault) {
    m_faults.with([&](auto& faults) {
        // Zero turns means no fault, so it removes what was set; stored as it is, it would never
        // count down and would apply without end.
        if (fault.times == 0) {
            faults.erase(path);
        } else {
            faults[path] = fault;
        }
    });
}

void FaultPlan::clear(const std::string& path) {
    m_faults.with([&](auto& faults) { faults.erase(path); });
}

void FaultPlan::clearAll() {
    m_faults.with([](auto& faults) { faults.clear(); });
}

std::optional<Fault> FaultPlan::take(const std::string& path) {
    return m_faults.with([&](std::map<std::string, Fault>& faults) -> std::optional<Fault> {
        auto chosen = faults.find(path);
        if (chosen == faults.end()) {
            std::size_t longest = 0;
            for (auto entry = faults.begin(); entry != faults.end(); ++entry) {
                const std::string& key = entry->first;
                // For "/files/audio/x.mp3" the key "/files/audio/" beats "/files/".
                if (!key.empty() && key.back() == '/' && key.size() > longest &&
                    path.compare(0, key.size(), key) == 0) {
                    chosen = entry;
                    longest = key.size();
                }
            }
        }
        if (chosen == faults.end()) {
            return std::nullopt;
        }
        // Copied first, because erasing the entry invalidates `chosen`. With `times` 2, the second
        // request gets the fault and removes it; a negative count is left alone.
        Fault fault = chosen->second;
        if (chosen->second.times > 0 && --chosen->second.times == 0) {
            faults.erase(chosen);
        }
        return fault;
    });
}

}  // namespace service
