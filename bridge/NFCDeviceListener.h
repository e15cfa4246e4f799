// Construction and destruction: main thread. Dispatchers: any thread; the host's NFC
// reports reach them on the host thread that made them.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

#include "bridge/ListenerRegistry.h"

// One scene's view of the phone's NFC reader, registered from construction to destruction.
class NFCDeviceListener {
public:
    using NfcStateCallback = std::function<void(bool on)>;
    using ScanCardCallback = std::function<void(int cardNumber)>;

    // Either callback may be empty; an empty one is skipped.
    NFCDeviceListener(NfcStateCallback nfcStateCallback, ScanCardCallback scanCardCallback);
    // Once it returns, neither callback runs on another thread.
    ~NFCDeviceListener();
    NFCDeviceListener(const NFCDeviceListener&) = delete;
    NFCDeviceListener& operator=(const NFCDeviceListener&) = delete;

    // Every live listener whose matching callback is set, first created first.
    static void NfcStateChange(bool on);
    static void NfcScanCard(int cardNumber);

    static size_t listenerCount();

private:
    struct Callbacks {
        NfcStateCallback nfcState;
        ScanCardCallback scanCard;
    };

    static ListenerRegistry<Callbacks> sm_NfcStateListenList;
};

// Whether the host last reported NFC as switched on (false until it reports).
bool getNFCState();
// Stores the host's report; answers whether it changed the stored state.
bool setNFCState(bool on);
