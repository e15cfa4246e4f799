/*
 * Passes the card reader's reports on to the live listeners, and commands to the host's Bluetooth
 * class. Each object files its three callbacks in one shared registry on construction and takes
 * them out on destruction. A command such as connect ignores what the host call returns; its
 * outcome comes in through the _on dispatchers, which walk the registry.
 */
#include "bridge/BlueDeviceListener.h"

#include "bridge/HostCallbacks.h"
#include "host/Host.h"

ListenerRegistry<BlueDeviceListener::Callbacks> BlueDeviceListener::sm_blueDeviceListenerList;

BlueDeviceListener::BlueDeviceListener(const ConnectStateCallback& connectStateCallback,
                                       const RecvDataCallback& recvDataCallback,
                                       const ScanDeviceCallback& scanDeviceCallback) {
    hostcallbacks::registerAll();
    // Filed under this, which the destructor uses to find the same entry again.
    sm_blueDeviceListenerList.add(
        this, Callbacks{connectStateCallback, recvDataCallback, scanDeviceCallback});
}

BlueDeviceListener::~BlueDeviceListener() {
    sm_blueDeviceListenerList.removeFirst(this);
}

void BlueDeviceListener::listen() {
    host::callStatic(host::kBluePackageClass, "listen", "()V");
}

void BlueDeviceListener::scan() {
    host::callStatic(host::kBluePackageClass, "openDevice", "()V");
}

void BlueDeviceListener::cancelScan() {
    host::callStatic(host::kBluePackageClass, "stopScan", "()V");
}

void BlueDeviceListener::connect(const std::string& deviceId) {
    // The signature's one String has to match the one-element argument list; the commands without
    // arguments use ()V.
    host::callStatic(host::kBluePackageClass, "connect", "(Ljava/lang/String;)V", {deviceId});
}

void BlueDeviceListener::deconnect() {
    host::callStatic(host::kBluePackageClass, "deconnect", "()V");
}

void BlueDeviceListener::_onConnectStateChanged(bool connected) {
    sm_blueDeviceListenerList.forEach([&](const Callbacks& callbacks) {
        // Calling an empty std::function throws std::bad_function_call, hence this test in each
        // dispatcher.
        if (callbacks.connectState) {
            callbacks.connectState(connected);
        }
    });
}

void BlueDeviceListener::_onRecvedData(const std::vector<unsigned char>& data) {
    sm_blueDeviceListenerList.forEach([&](const Callbacks& callbacks) {
        if (callbacks.recvData) {
            callbacks.recvData(data);
        }
    });
}

void BlueDeviceListener::_onScanDevice(const std::string& deviceId, const std::string& deviceName) {
    sm_blueDeviceListenerList.forEach([&](const Callbacks& callbacks) {
        if (callbacks.scanDevice) {
            callbacks.scanDevice(deviceId, deviceName);
        }
    });
}

size_t BlueDeviceListener::listenerCount() {
    return sm_blueDeviceListenerList.size();
}
