// Main thread only.
#pragma once

#include <string>

namespace engine {

class EditBox;

// Told what happens in the text fields it is the delegate of.
class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;

    virtual void editBoxEditingDidBegin(EditBox* editBox);
    virtual void editBoxEditingDidEnd(EditBox* editBox);
    virtual void editBoxTextChanged(EditBox* editBox, const std::string& text);
    virtual void editBoxReturn(EditBox* editBox) = 0;
};

}  // namespace engine
