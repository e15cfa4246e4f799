/*
 * Asks the host to turn the screen, then swaps the sides of the engine's view to match. The view
 * is touched only if the host has the method and a view exists.
 */
#include "app/AppOrientation.h"

#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "host/Host.h"

void setAppOrientation(bool portrait) {
    const host::CallResult result =
        host::callStatic(host::kActivityClass, portrait ? "ChangePort" : "ChangeLand", "()V");
    if (!result.found) {
        return;
    }
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    if (view == nullptr) {
        return;
    }
    const engine::Size frame = view->getFrameSize();
    // asking for the orientation the view already has must not turn it over
    const bool isPortrait = frame.height > frame.width;
    // A square frame is neither, so it stays as it is. Asking for portrait turns 1920x1080 into
    // 1080x1920.
    const bool isLandscape = frame.width > frame.height;
    if ((portrait && !isLandscape) || (!portrait && !isPortrait)) {
        return;
    }
    view->setFrameSize(frame.height, frame.width);
    const engine::Size design = view->getDesignResolutionSize();
    view->setDesignResolutionSize(design.height, design.width, engine::ResolutionPolicy::NoBorder);
}
