// Main thread only.
#pragma once

#include "engine/core/Geometry.h"

namespace engine {

// One finger on the screen, in design points of the scene.
struct Touch {
    int id = 0;
    Vec2 location;
    Vec2 previousLocation;
    Vec2 startLocation;
};

}  // namespace engine
