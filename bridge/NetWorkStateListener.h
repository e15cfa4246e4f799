// Any thread reads the state; bind and unbind on the main thread. The listener runs on the
// host thread that reported the change.
#pragma once

#include <functional>

namespace NetWorkStateListener {

// Two kinds of connection that no consumer tells apart, none, and none reported yet.
enum NetWorkState : int {
    NetConnected = 0,
    NetConnectedOther = 1,
    NetNotConnected = 2,
    NetUnknown = 3,
};

// The host's connectivity code: 0 none, 1 and 2 the two kinds of connection.
NetWorkState fromHostCode(int code);

// Makes `state` current; when it differs from the current one, tells the bound listener.
void report(NetWorkState state);

}  // namespace NetWorkStateListener

// Replaces any listener bound before.
void bindNetWorkStateListener(std::function<void(NetWorkStateListener::NetWorkState)> listener);
void unbindNetWorkStateListener();
NetWorkStateListener::NetWorkState getNetWorkState();
