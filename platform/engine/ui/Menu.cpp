/*
 * Turns one finger's touch into the choice of a menu item. The touch is claimed only if it begins
 * on a usable item; the selection then follows the finger, and lifting it activates the item
 * selected at that moment. m_tracking marks the touch in progress, and m_selected holds its item
 * weakly, so an item may go away during the touch.
 */
#include "engine/ui/Menu.h"

#include "engine/touch/TouchListener.h"
#include "engine/ui/MenuItem.h"

namespace engine {

Menu* Menu::create() {
    return createWithArray({});
}

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    auto* menu = new Menu();
    if (!menu->init()) {
        return finishCreate(menu, false);
    }
    for (MenuItem* item : items) {
        menu->addChild(item);
    }
    return finishCreate(menu, true);
}

bool Menu::init() {
    if (!Node::init()) {
        return false;
    }
    TouchListener* listener = TouchListener::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](const Touch& touch) { return onTouchBegan(touch.location); };
    listener->onTouchMoved = [this](const Touch& touch) { onTouchMoved(touch.location); };
    listener->onTouchEnded = [this](const Touch&) { onTouchEnded(); };
    listener->onTouchCancelled = [this](const Touch&) { onTouchCancelled(); };
    addTouchListener(listener);
    return true;
}

MenuItem* Menu::itemAt(const Vec2& worldPoint) const {
    const auto& children = getChildren();
    // Goes from the last child to the first, so where items overlap the later one is hit.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item == nullptr || !item->isVisible() || !item->isEnabled()) {
            continue;
        }
        const Size& size = item->getContentSize();
        if (Rect(0, 0, size.width, size.height)
                .containsPoint(item->convertToNodeSpace(worldPoint))) {
            return item;
        }
    }
    return nullptr;
}

void Menu::select(MenuItem* item) {
    MenuItem* current = m_selected.get();
    if (item == current) {
        return;
    }
    if (current != nullptr) {
        current->unselected();
    }
    m_selected = WeakPtr<MenuItem>(item);
    if (item != nullptr) {
        item->selected();
    }
}

bool Menu::onTouchBegan(const Vec2& location) {
    // While one finger is tracked, a second is refused and left to other listeners.
    if (!m_enabled || m_tracking) {
        return false;
    }
    // itemAt checks only the item's own visibility, so a hidden menu or ancestor has to be ruled
    // out here.
    for (const Node* node = this; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    MenuItem* item = itemAt(location);
    if (item == nullptr) {
        return false;
    }
    m_tracking = true;
    select(item);
    return true;
}

void Menu::onTouchMoved(const Vec2& location) {
    // Sliding off all items selects none, and sliding onto one selects it, even if the touch began
    // on another.
    select(itemAt(location));
}

void Menu::onTouchEnded() {
    m_tracking = false;
    MenuItem* item = m_selected.get();
    m_selected = WeakPtr<MenuItem>();
    // An item removed from this menu during the touch is not activated.
    if (item == nullptr || item->getParent() != this) {
        return;
    }
    // Activating may remove the item or the whole menu, so both are retained until the calls
    // return. The touch state is already cleared, so an onExit during activation does not unselect
    // the item a second time.
    item->retain();
    retain();
    item->unselected();
    item->activate();
    release();
    item->release();
}

void Menu::onTouchCancelled() {
    m_tracking = false;
    select(nullptr);
}

void Menu::onExit() {
    onTouchCancelled();
    Node::onExit();
}

void Menu::alignItemsVerticallyWithPadding(float padding) {
    // Starts at minus one padding because the loop adds one per child, one more than there are
    // gaps. The column is centred on y = 0, first child on top: heights 40 and 20 with padding 10
    // make 70, so y starts at 35 and the items are set at 15 and -25. This presumes they are
    // anchored at their middle.
    float height = -padding;
    for (const Node* child : getChildren()) {
        height += child->getContentSize().height * child->getScaleY() + padding;
    }
    float y = height / 2;
    for (Node* child : getChildren()) {
        const float childHeight = child->getContentSize().height * child->getScaleY();
        child->setPosition(0, y - childHeight / 2);
        y -= childHeight + padding;
    }
}

}  // namespace engine
