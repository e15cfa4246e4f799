/*
 * Holds the current network state in an atomic and passes changes to a single bound listener. A
 * report swaps the state in first and calls the slot afterwards, on the reporting thread, so a
 * listener that reads getNetWorkState already finds the new value or a later one.
 */
#include "bridge/NetWorkStateListener.h"

#include <atomic>
#include <utility>

#include "bridge/BoundListenerSlot.h"
#include "bridge/HostCallbacks.h"

namespace {

std::atomic<int> g_state{NetWorkStateListener::NetUnknown};

// Built on first use, so it does not depend on the order in which static objects are initialised.
BoundListenerSlot<NetWorkStateListener::NetWorkState>& slot() {
    static BoundListenerSlot<NetWorkStateListener::NetWorkState> bound;
    return bound;
}

}  // namespace

namespace NetWorkStateListener {

NetWorkState fromHostCode(int code) {
    switch (code) {
        case 0:
            return NetNotConnected;
        case 1:
            return NetConnected;
        case 2:
            return NetConnectedOther;
        default:
            return NetUnknown;
    }
}

void report(NetWorkState state) {
    // exchanged, so that two reports of the same change racing each other tell it once
    if (g_state.exchange(state) != state) {
        slot().call(state);
    }
}

}  // namespace NetWorkStateListener

void bindNetWorkStateListener(std::function<void(NetWorkStateListener::NetWorkState)> listener) {
    hostcallbacks::registerAll();
    slot().bind(std::move(listener));
}

void unbindNetWorkStateListener() {
    slot().unbind();
}

NetWorkStateListener::NetWorkState getNetWorkState() {
    return static_cast<NetWorkStateListener::NetWorkState>(g_state.load());
}
