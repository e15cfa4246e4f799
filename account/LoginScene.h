// Main thread only.
#pragma once

#include "app/BaseScene.h"

// The first scene of a user who is not signed in.
class LoginScene : public BaseScene {
public:
    static LoginScene* create();
    static LoginScene* CreateScene();
    // Somebody is signed in: the user table's signed-in row carries a user id.
    static bool isLogined();

    bool init() override;

protected:
    LoginScene() = default;
};
