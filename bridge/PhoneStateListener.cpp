/*
 * Holds the phone's call state in an atomic, idle until a report says otherwise, and passes each
 * change to the one bound listener. The listener is called on the reporting thread, after the new
 * state can be read.
 */
#include "bridge/PhoneStateListener.h"

#include <atomic>
#include <utility>

#include "bridge/BoundListenerSlot.h"
#include "bridge/HostCallbacks.h"

namespace {

std::atomic<int> g_state{PhoneStateListener::PhoneIdle};

BoundListenerSlot<PhoneStateListener::PhoneState>& slot() {
    static BoundListenerSlot<PhoneStateListener::PhoneState> bound;
    return bound;
}

}  // namespace

namespace PhoneStateListener {

PhoneState fromHostCode(int code) {
    switch (code) {
        case 1:
            return PhoneRinging;
        case 2:
            return PhoneInCall;
        default:
            return PhoneIdle;
    }
}

void report(PhoneState state) {
    // A repeated report swaps in an equal value and stops here: ringing, ringing, in call makes
    // two calls to the slot.
    if (g_state.exchange(state) != state) {
        slot().call(state);
    }
}

}  // namespace PhoneStateListener

void bindPhoneStateListener(std::function<void(PhoneStateListener::PhoneState)> listener) {
    hostcallbacks::registerAll();
    slot().bind(std::move(listener));
}

void unbindPhoneStateListener() {
    slot().unbind();
}

PhoneStateListener::PhoneState getPhoneState() {
    return static_cast<PhoneStateListener::PhoneState>(g_state.load());
}
