/*
 * Builds a node sized once, at init, to the director's window size.
 */
#include "engine/nodes/Layer.h"

#include "engine/core/Director.h"

namespace engine {

Layer* Layer::create() {
    auto* layer = new Layer();
    // On failure the layer is cleaned up and released, giving null.
    return finishCreate(layer, layer->init());
}

bool Layer::init() {
    if (!Node::init()) {
        return false;
    }
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

}  // namespace engine
