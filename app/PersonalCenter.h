// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "app/SlidingDialog.h"

// The personal centre dialog as the scenes that show it see it, a sliding dialog. The dialog
// itself belongs to the account module, which sits above the card game; the app's routes
// (AppRoutes) make it, so the card game's home can show it without depending upward.
class PersonalCenter : public SlidingDialog {
public:
    // A new dialog from the app's routes, initialised and hidden; null when no routes are
    // installed or init fails.
    static PersonalCenter* create();

    // Opens and closes the dialog with their animations; hide also saves an edited profile.
    virtual void show() = 0;
    virtual void hide() = 0;
    // Shows a newly downloaded head picture (a file name in the writable directory).
    virtual void refreshPersonalHead(const std::string& fileName) = 0;
    // Called at the end of every hide.
    virtual void setCloseCallBack(std::function<void()> callback) = 0;

protected:
    PersonalCenter() = default;
};
