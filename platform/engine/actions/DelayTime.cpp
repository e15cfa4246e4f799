/*
 * Creates a pause whose length is simply the duration handed to ActionInterval.
 */
#include "engine/actions/DelayTime.h"

namespace engine {

DelayTime* DelayTime::create(float duration) {
    return finishCreate(new DelayTime(duration), true);
}

}  // namespace engine
