// Main thread only.
#pragma once

#include "app/BaseScene.h"

// The module menu; a web module opened from it returns to a new one.
class MainScene : public BaseScene {
public:
    static MainScene* create();

    bool init() override;

protected:
    MainScene() = default;
};
