// Any thread may install and reach the routes; each route says where it may be called.
#pragma once

#include <string>

namespace engine {
class Scene;
}
class PersonalCenter;

// The one way from a lower library up to the scenes above it: the login scene (net/ signs
// out), a card's page in its web module (the card list), the personal centre (the homes) and
// the web modules' audio (the card game's audio). The application entry installs the app's
// routes once at start-up; tests install a fake. With none installed every route does nothing.
class AppRoutes {
public:
    virtual ~AppRoutes() = default;

    // Main thread. Replaces the running scene by a new login scene.
    virtual void openLoginScene() = 0;
    // Main thread. Replaces the running scene by a card's page: its group as the module's
    // directory, whether the module shows in portrait, the card id. False when no page opened.
    virtual bool openCardPage(const std::string& dir, bool portrait, const std::string& cardId) = 0;
    // Main thread. A new personal centre dialog, initialised and hidden; null when it fails.
    virtual PersonalCenter* createPersonalCenter() = 0;
    // Wherever the card game's audio handling runs, not only the main thread. Stops the audio
    // of the web module that is open, and tells its page.
    virtual void stopWebModuleAudio() = 0;

    // The routes installed, or ones that do nothing.
    static AppRoutes& current();
    // Replaces the routes installed before; null removes them. The caller keeps `routes`
    // alive until it removes them again.
    static void install(AppRoutes* routes);
    // The routes installed; null when none are.
    static AppRoutes* installed();

protected:
    AppRoutes() = default;
    AppRoutes(const AppRoutes&) = default;
    AppRoutes& operator=(const AppRoutes&) = default;
};
