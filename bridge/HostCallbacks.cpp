/*
 * Receives the host's reports as plain numbers and strings, converts them and passes them to the
 * matching listener class. registerAll binds a small lambda to each native name; the lambda
 * unpacks its arguments by position and calls the function for that report. Most go straight on to
 * the listeners, while the two that end in a queued lambda reach them later.
 */
#include "bridge/HostCallbacks.h"

#include "bridge/BlueDeviceListener.h"
#include "bridge/HexBytes.h"
#include "bridge/NFCDeviceListener.h"
#include "bridge/NetWorkStateListener.h"
#include "bridge/PhoneStateListener.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "host/NativeMethods.h"

namespace hostcallbacks {

void registerAll() {
    using host::NativeArguments;
    namespace natives = host::natives;
    host::registerNative(natives::kNetStateChange,
                         [](const NativeArguments& args) { netStateChange(args.integer(0)); });
    host::registerNative(natives::kPhoneStateChange,
                         [](const NativeArguments& args) { phoneStateChange(args.integer(0)); });
    host::registerNative(natives::kNFCStateChange,
                         [](const NativeArguments& args) { NFCStateChange(args.integer(0)); });
    host::registerNative(natives::kScanCard,
                         [](const NativeArguments& args) { scanCard(args.integer(0)); });
    host::registerNative(natives::kScanedDevice, [](const NativeArguments& args) {
        scanedDevice(args.text(0), args.text(1));
    });
    host::registerNative(natives::kRecvData,
                         [](const NativeArguments& args) { recvData(args.text(0)); });
    host::registerNative(natives::kConnectDeviceStateChange, [](const NativeArguments& args) {
        connectDeviceStateChange(args.integer(0));
    });
}

void netStateChange(int code) {
    NetWorkStateListener::report(NetWorkStateListener::fromHostCode(code));
}

void phoneStateChange(int code) {
    PhoneStateListener::report(PhoneStateListener::fromHostCode(code));
}

void NFCStateChange(int flag) {
    const bool on = flag != 0;
    // setNFCState runs for each report, but the listeners hear of it only when it answers true.
    // Any nonzero flag counts as on.
    if (setNFCState(on)) {
        NFCDeviceListener::NfcStateChange(on);
    }
}

void scanCard(int cardNumber) {
    NFCDeviceListener::NfcScanCard(cardNumber);
}

void scanedDevice(const std::string& deviceId, const std::string& deviceName) {
    // The strings are captured by value: the queued function can run after this call has returned
    // and its two references are gone.
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [deviceId, deviceName] { BlueDeviceListener::_onScanDevice(deviceId, deviceName); });
}

void recvData(const std::string& hex) {
    engine::logf(engine::LogPriority::Error, "main", "-------------> %s \n", hex.c_str());
    // The conversion rejects nothing: a pair that is not hexadecimal, such as "zz", arrives as
    // byte 0.
    BlueDeviceListener::_onRecvedData(hexToBytes(hex));
}

void connectDeviceStateChange(int code) {
    // Only code 0 means connected; 1, -1 or another value is reported as disconnected.
    const bool connected = code == 0;
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [connected] { BlueDeviceListener::_onConnectStateChanged(connected); });
}

}  // namespace hostcallbacks
