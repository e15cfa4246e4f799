/*
 * Keeps each NFCDeviceListener's pair of callbacks in one static registry, keyed by the object's
 * address from constructor to destructor. The two dispatchers walk that registry and pass over
 * empty callbacks. The on/off flag stands apart: setNFCState stores it and tells no listener, so a
 * caller that wants listeners told calls NfcStateChange as well.
 */
#include "bridge/NFCDeviceListener.h"

#include <utility>

#include "bridge/HostCallbacks.h"

namespace {

std::atomic<bool> g_nfcOn{false};

}  // namespace

ListenerRegistry<NFCDeviceListener::Callbacks> NFCDeviceListener::sm_NfcStateListenList;

NFCDeviceListener::NFCDeviceListener(NfcStateCallback nfcStateCallback,
                                     ScanCardCallback scanCardCallback) {
    hostcallbacks::registerAll();
    sm_NfcStateListenList.add(this,
                              Callbacks{std::move(nfcStateCallback), std::move(scanCardCallback)});
}

NFCDeviceListener::~NFCDeviceListener() {
    sm_NfcStateListenList.removeAll(this);
}

void NFCDeviceListener::NfcStateChange(bool on) {
    sm_NfcStateListenList.forEach([&](const Callbacks& callbacks) {
        if (callbacks.nfcState) {
            callbacks.nfcState(on);
        }
    });
}

void NFCDeviceListener::NfcScanCard(int cardNumber) {
    sm_NfcStateListenList.forEach([&](const Callbacks& callbacks) {
        if (callbacks.scanCard) {
            callbacks.scanCard(cardNumber);
        }
    });
}

size_t NFCDeviceListener::listenerCount() {
    return sm_NfcStateListenList.size();
}

bool getNFCState() {
    return g_nfcOn.load();
}

bool setNFCState(bool on) {
    // One atomic step, so of two threads reporting the same change only one gets true.
    return g_nfcOn.exchange(on) != on;
}
