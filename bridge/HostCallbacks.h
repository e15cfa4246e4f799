// Any host thread; never needs the main thread to be free. Scanned-device and connect-state
// reports are handed to the main thread; the others are dispatched on the calling thread.
#pragma once

#include <string>

// The native side of the host's device and state reports. registerAll hands them to the host
// by class and name; start-up calls it once (the listeners and binds call it as well, so a
// report is never lost for want of it).
namespace hostcallbacks {

void registerAll();

void netStateChange(int code);
void phoneStateChange(int code);
void NFCStateChange(int flag);
void scanCard(int cardNumber);
void scanedDevice(const std::string& deviceId, const std::string& deviceName);
void recvData(const std::string& hex);
void connectDeviceStateChange(int code);

}  // namespace hostcallbacks
