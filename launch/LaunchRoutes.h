// As AppRoutes: the routes to scenes on the main thread, stopWebModuleAudio on any thread.
#pragma once

#include "app/AppRoutes.h"

// The app's routes up from the lower libraries, to the scenes that only the application entry
// knows all of: the login scene, a card's web module page, the personal centre dialog and the
// web modules' audio.
class LaunchRoutes final : public AppRoutes {
public:
    void openLoginScene() override;
    bool openCardPage(const std::string& dir, bool portrait, const std::string& cardId) override;
    PersonalCenter* createPersonalCenter() override;
    void stopWebModuleAudio() override;
};
