/*
 * Creates touch listeners; there is no init step, so finishCreate is told of success.
 */
#include "engine/touch/TouchListener.h"

namespace engine {

TouchListener* TouchListener::create() {
    return finishCreate(new TouchListener(), true);
}

}  // namespace engine
