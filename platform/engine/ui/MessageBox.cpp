/*
 * Records each message in one shared, mutex-guarded state, logs it and passes it to the presenter,
 * if one is set.
 */
#include "engine/ui/MessageBox.h"

#include <mutex>

#include "engine/core/Log.h"

namespace engine {

namespace {

struct State {
    std::mutex mutex;
    std::vector<MessageBox::Shown> shown;
    MessageBox::Presenter presenter;
};

State& state() {
    static State* instance = new State();
    return *instance;
}

}  // namespace

void MessageBox::show(const std::string& message, const std::string& title) {
    State& s = state();
    Presenter presenter;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.shown.push_back({message, title});
        // The presenter is copied under the lock but called after it is released, so it may itself
        // call show or setPresenter without deadlocking.
        presenter = s.presenter;
    }
    // Title "Error" and message "Full" log "MessageBox: Error: Full"; without a title,
    // "MessageBox: Full".
    log(LogPriority::Info, "engine",
        "MessageBox: " + title + (title.empty() ? "" : ": ") + message);
    if (presenter) {
        presenter(message, title);
    }
}

std::vector<MessageBox::Shown> MessageBox::getShown() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.shown;
}

void MessageBox::clearShown() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.shown.clear();
}

void MessageBox::setPresenter(Presenter presenter) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.presenter = std::move(presenter);
}

}  // namespace engine
