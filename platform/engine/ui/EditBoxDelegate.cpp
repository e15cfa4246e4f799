/*
 * Empty defaults for all but editBoxReturn, the one call a delegate must implement.
 */
#include "engine/ui/EditBoxDelegate.h"

namespace engine {

void EditBoxDelegate::editBoxEditingDidBegin(EditBox*) {}
void EditBoxDelegate::editBoxEditingDidEnd(EditBox*) {}
void EditBoxDelegate::editBoxTextChanged(EditBox*, const std::string&) {}

}  // namespace engine
