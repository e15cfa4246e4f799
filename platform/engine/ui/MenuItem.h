// Main thread only.
#pragma once

#include <functional>

#include "engine/nodes/Node.h"

namespace engine {

// Something a Menu activates when tapped: the callback gets the item.
class MenuItem : public Node {
public:
    using Callback = std::function<void(Ref* sender)>;

    bool init() override;

    void setCallback(Callback callback) { m_callback = std::move(callback); }
    // Runs the callback of an enabled item.
    virtual void activate();
    // A finger is down on the item, or left it.
    virtual void selected() { m_selected = true; }
    virtual void unselected() { m_selected = false; }
    bool isSelected() const { return m_selected; }
    virtual void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

protected:
    MenuItem() = default;

private:
    Callback m_callback;
    bool m_selected = false;
    bool m_enabled = true;
};

}  // namespace engine
