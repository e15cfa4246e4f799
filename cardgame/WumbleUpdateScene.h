// Main thread only.
#pragma once

#include "app/BaseScene.h"

// Brings the card catalogue up to date with the web service before the game opens.
class WumbleUpdateScene : public BaseScene {
public:
    static WumbleUpdateScene* create();

    bool init() override;

protected:
    WumbleUpdateScene() = default;
};
