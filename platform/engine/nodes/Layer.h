// Main thread only.
#pragma once

#include "engine/nodes/Node.h"

namespace engine {

// A full-screen group of nodes inside a scene, such as a dialog.
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;

protected:
    Layer() = default;
};

}  // namespace engine
