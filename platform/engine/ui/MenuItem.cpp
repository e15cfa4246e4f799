#include "engine/ui/MenuItem.h"

namespace engine {

bool MenuItem::init() {
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

void MenuItem::activate() {
    if (!m_enabled || !m_callback) {
        return;
    }
    // the callback may remove the item, or replace itself
    retain();
    Callback callback = m_callback;
    callback(this);
    release();
}

}  // namespace engine
