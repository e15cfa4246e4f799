// Main thread only.
#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/nodes/Node.h"

namespace engine {

class MenuItem;

// Holds menu items and takes the touches on them: a finger down on an item selects
// it, lifted on the same item activates it. It swallows the touches it takes. The menu
// sits at (0, 0) of its parent until moved, so its items are placed in the parent's space.
class Menu : public Node {
public:
    static Menu* create();
    static Menu* createWithArray(const std::vector<MenuItem*>& items);
    template <typename... Items>
    static Menu* create(MenuItem* first, Items*... rest) {
        return createWithArray({first, rest...});
    }

    bool init() override;

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

    // Stacks the items top to bottom around the menu's origin, `padding` apart.
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsVertically() { alignItemsVerticallyWithPadding(5); }

    void onExit() override;

protected:
    Menu() = default;

private:
    MenuItem* itemAt(const Vec2& worldPoint) const;
    bool onTouchBegan(const Vec2& location);
    void onTouchMoved(const Vec2& location);
    void onTouchEnded();
    void onTouchCancelled();
    void select(MenuItem* item);

    WeakPtr<MenuItem> m_selected;
    bool m_tracking = false;
    bool m_enabled = true;
};

}  // namespace engine
