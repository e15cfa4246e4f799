/*
 * Keeps a menu item the same size as the label it shows. Changing the label or its text ends in
 * fitToLabel, so the touch area follows the text.
 */
#include "engine/ui/MenuItemLabel.h"

#include "engine/nodes/Label.h"

namespace engine {

namespace {

const Color3B kDisabledColor{126, 126, 126};

}  // namespace

MenuItemLabel* MenuItemLabel::create(Label* label, Callback callback) {
    auto* item = new MenuItemLabel();
    return finishCreate(item, item->initWithLabel(label, std::move(callback)));
}

bool MenuItemLabel::initWithLabel(Label* label, Callback callback) {
    // The other methods use m_label unchecked, so an item without a label must fail here.
    if (label == nullptr || !MenuItem::init()) {
        return false;
    }
    setCallback(std::move(callback));
    setLabel(label);
    return true;
}

void MenuItemLabel::setLabel(Label* label) {
    if (label == nullptr || label == m_label) {
        return;
    }
    if (m_label != nullptr) {
        removeChild(m_label);
    }
    m_label = label;
    m_label->setAnchorPoint({0, 0});
    m_label->setPosition(0, 0);
    addChild(m_label, 0);
    fitToLabel();
}

void MenuItemLabel::setString(const std::string& text) {
    m_label->setString(text);
    fitToLabel();
}

const std::string& MenuItemLabel::getString() const {
    return m_label->getString();
}

void MenuItemLabel::fitToLabel() {
    setContentSize(m_label->getContentSize());
}

void MenuItemLabel::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    // Enabling paints the label white; a different colour set on it before does not come back.
    m_label->setColor(enabled ? Color3B::WHITE : kDisabledColor);
}

}  // namespace engine
