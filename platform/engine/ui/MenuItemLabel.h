// Main thread only.
#pragma once

#include <string>

#include "engine/ui/MenuItem.h"

namespace engine {

class Label;

// A menu item showing a label; its size is the label's. Disabled, the label is grey.
class MenuItemLabel : public MenuItem {
public:
    // Null for a null label.
    static MenuItemLabel* create(Label* label, Callback callback = nullptr);

    void setLabel(Label* label);
    Label* getLabel() const { return m_label; }
    void setString(const std::string& text);
    const std::string& getString() const;

    void setEnabled(bool enabled) override;

protected:
    MenuItemLabel() = default;
    bool initWithLabel(Label* label, Callback callback);
    // the label's size may change with its text
    void fitToLabel();

private:
    Label* m_label = nullptr;
};

}  // namespace engine
