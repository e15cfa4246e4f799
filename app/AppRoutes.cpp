#include "app/AppRoutes.h"

#include <atomic>

#include "engine/core/Log.h"

namespace {

// What the lower libraries meet before launch installs the app's routes, and in tests that
// install none.
class NoRoutes final : public AppRoutes {
public:
    void openLoginScene() override {
        engine::log(engine::LogPriority::Error, "main", "---------> no login scene to show");
    }
    bool openCardPage(const std::string&, bool, const std::string&) override { return false; }
    PersonalCenter* createPersonalCenter() override { return nullptr; }
    void stopWebModuleAudio() override {}
};

// installed on the main thread; the audio route is reached from the card game's threads too
std::atomic<AppRoutes*> g_installed{nullptr};

}  // namespace

AppRoutes& AppRoutes::current() {
    static auto* none = new NoRoutes;
    AppRoutes* routes = g_installed.load(std::memory_order_acquire);
    return routes != nullptr ? *routes : *none;
}

void AppRoutes::install(AppRoutes* routes) {
    g_installed.store(routes, std::memory_order_release);
}

AppRoutes* AppRoutes::installed() {
    return g_installed.load(std::memory_order_acquire);
}
