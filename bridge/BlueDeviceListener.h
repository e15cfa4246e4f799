// Construction, destruction and the host calls: main thread. Dispatchers: any thread; the
// host's scanned-device and connect-state reports reach them on the main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "bridge/ListenerRegistry.h"

// One scene's view of the Bluetooth card reader, registered from construction to destruction.
class BlueDeviceListener {
public:
    using ConnectStateCallback = std::function<void(bool connected)>;
    using RecvDataCallback = std::function<void(const std::vector<unsigned char>& data)>;
    using ScanDeviceCallback =
        std::function<void(const std::string& deviceId, std::string deviceName)>;

    // Any callback may be empty; an empty one is skipped.
    BlueDeviceListener(const ConnectStateCallback& connectStateCallback,
                       const RecvDataCallback& recvDataCallback,
                       const ScanDeviceCallback& scanDeviceCallback);
    // Once it returns, none of this listener's callbacks runs on another thread.
    ~BlueDeviceListener();
    BlueDeviceListener(const BlueDeviceListener&) = delete;
    BlueDeviceListener& operator=(const BlueDeviceListener&) = delete;

    // Results come back through the callbacks.
    static void listen();
    static void scan();
    static void cancelScan();
    static void connect(const std::string& deviceId);
    static void deconnect();

    // Every live listener whose matching callback is set, first created first.
    static void _onConnectStateChanged(bool connected);
    static void _onRecvedData(const std::vector<unsigned char>& data);
    static void _onScanDevice(const std::string& deviceId, const std::string& deviceName);

    static size_t listenerCount();

private:
    struct Callbacks {
        ConnectStateCallback connectState;
        RecvDataCallback recvData;
        ScanDeviceCallback scanDevice;
    };

    static ListenerRegistry<Callbacks> sm_blueDeviceListenerList;
};
