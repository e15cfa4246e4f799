// Main thread only.
#pragma once

#include "engine/nodes/Node.h"

namespace engine {

// The root of what the screen shows; as large as the design resolution.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;

protected:
    Scene() = default;
};

}  // namespace engine
