// Any thread reads the state; bind and unbind on the main thread. The listener runs on the
// host thread that reported the change.
#pragma once

#include <functional>

namespace PhoneStateListener {

// Only an idle phone may play card audio.
enum PhoneState : int {
    PhoneIdle = 0,
    PhoneRinging = 1,
    PhoneInCall = 2,
};

// The host's call-state code: 0, 1 and 2 as they are, anything else idle.
PhoneState fromHostCode(int code);

// Makes `state` current; when it differs from the current one, tells the bound listener.
void report(PhoneState state);

}  // namespace PhoneStateListener

// Replaces any listener bound before.
void bindPhoneStateListener(std::function<void(PhoneStateListener::PhoneState)> listener);
void unbindPhoneStateListener();
PhoneStateListener::PhoneState getPhoneState();
