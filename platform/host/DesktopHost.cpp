/*
 * Plays the device's side of the native bridge on a desktop. The constructor fills m_methods with
 * handlers keyed by class, method and signature, and callStatic looks them up there. In the other
 * direction, device events are posted to m_thread, which passes them to callNative, so the method
 * that raised an event does not wait for it. Device state is kept in m_devices and reached through
 * its with calls; what has to happen outside, such as posting or calling an observer, is done
 * after with returns, on copied values.
 */
#include "host/DesktopHost.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <cstdio>

#include "host/NativeMethods.h"
#include "host/Uuid.h"

namespace host {

namespace {

using namespace signatures;

CallResult booleanResult(bool value) {
    CallResult result;
    result.boolean = value;
    return result;
}

// An answered request with status 404 is sent as 1, the id, "404" and the body. An unanswered one
// is sent as 0, with the error text in the body's place.
void respond(const std::string& id, const HttpTransport::Response& response) {
    callNative(natives::kHttpResponse,
               {response.answered ? 1 : 0, id, std::to_string(response.status),
                response.answered ? response.body : response.error});
}

}  // namespace

DesktopHost::DesktopHost(std::shared_ptr<HttpTransport> transport)
    : m_transport(std::move(transport)) {
    installContract();
    // Without a transport the HTTP methods are not registered at all.
    if (m_transport) {
        installTransport();
    }
}

DesktopHost::~DesktopHost() = default;

CallResult DesktopHost::callStatic(const std::string& className, const std::string& method,
                                   const std::string& signature,
                                   const std::vector<std::string>& arguments) {
    return m_methods.call(className, method, signature, arguments);
}

void DesktopHost::installContract() {
    m_methods.set(kAndroidClass, "createUUID", kText, [](const std::vector<std::string>&) {
        CallResult result;
        result.text = randomUuid();
        return result;
    });
    m_methods.set(kActivityClass, "ChangePort", kVoid, [this](const std::vector<std::string>&) {
        setOrientation(Orientation::Portrait);
        return CallResult{};
    });
    m_methods.set(kActivityClass, "ChangeLand", kVoid, [this](const std::vector<std::string>&) {
        setOrientation(Orientation::Landscape);
        return CallResult{};
    });

    m_methods.set(kAndroidClass, "whetherSupportNFC", kBoolean,
                  [this](const std::vector<std::string>&) {
                      return booleanResult(m_devices.with([](auto& d) { return d.nfcSupported; }));
                  });
    m_methods.set(
        kAndroidClass, "whetherOpenNFC", kBoolean,
        [this](const std::vector<std::string>&) { return booleanResult(isNfcEnabled()); });
    // the desktop has no settings screen to lead the user to: switching on is the answer
    m_methods.set(kAndroidClass, "openNFC", kVoid, [this](const std::vector<std::string>&) {
        setNfcEnabled(true);
        return CallResult{};
    });

    m_methods.set(kBluePackageClass, "listen", kVoid, [this](const std::vector<std::string>&) {
        // Picks the last reader that connected, but only while none is connected now. The pairing
        // outlives a disconnect, because dropReaderConnection clears only the connection.
        // connectReader runs after this call because it enters m_devices itself.
        auto paired = m_devices.with([](auto& d) -> std::optional<std::string> {
            return d.connected ? std::nullopt : d.paired;
        });
        if (paired) {
            connectReader(*paired);
        }
        return CallResult{};
    });
    m_methods.set(kBluePackageClass, "openDevice", kVoid, [this](const std::vector<std::string>&) {
        // Starting the scan and copying the list happen in one step: readers known by then are
        // announced below, and those added later are announced by addReader while the scan is on.
        auto readers = m_devices.with([](auto& d) {
            d.scanning = true;
            return d.readers;
        });
        for (const auto& reader : readers) {
            m_thread.post([id = reader.first, name = reader.second] {
                callNative(natives::kScanedDevice, {id, name});
            });
        }
        return CallResult{};
    });
    m_methods.set(kBluePackageClass, "stopScan", kVoid, [this](const std::vector<std::string>&) {
        m_devices.with([](auto& d) { d.scanning = false; });
        return CallResult{};
    });
    m_methods.set(kBluePackageClass, "connect", kOneText,
                  [this](const std::vector<std::string>& arguments) {
                      // Success or failure is not in the returned result; it arrives later as a
                      // connection state event.
                      connectReader(argument(arguments, 0));
                      return CallResult{};
                  });
    m_methods.set(kBluePackageClass, "deconnect", kVoid, [this](const std::vector<std::string>&) {
        dropReaderConnection();
        return CallResult{};
    });
}

void DesktopHost::installTransport() {
    // The handlers capture this shared pointer rather than the host, so they keep the transport
    // alive by themselves.
    std::shared_ptr<HttpTransport> transport = m_transport;
    m_methods.set(kAndroidClass, "httpGet", kThreeTexts,
                  [transport](const std::vector<std::string>& arguments) {
                      // The id is copied into the completion because the argument list may be gone
                      // when the answer comes. It is the third argument here and the fourth for a
                      // post.
                      const std::string id = argument(arguments, 2);
                      transport->get(argument(arguments, 0), argument(arguments, 1),
                                     [id](const HttpTransport::Response& r) { respond(id, r); });
                      return CallResult{};
                  });
    m_methods.set(kAndroidClass, "httpPost", kFourTexts,
                  [transport](const std::vector<std::string>& arguments) {
                      const std::string id = argument(arguments, 3);
                      transport->post(argument(arguments, 0), argument(arguments, 1),
                                      argument(arguments, 2),
                                      [id](const HttpTransport::Response& r) { respond(id, r); });
                      return CallResult{};
                  });
    m_methods.set(kAndroidClass, "httpDownload", kThreeTexts,
                  [transport](const std::vector<std::string>& arguments) {
                      const std::string taskId = argument(arguments, 0);
                      transport->download(
                          argument(arguments, 1), argument(arguments, 2),
                          [taskId](bool complete, const std::string& error) {
                              // A finished download reports a rate of 100 before its end; no rates
                              // in between are sent from here. A failed one reports only the
                              // error.
                              if (complete) {
                                  callNative(natives::kHttpDownloadRate, {taskId, 100.0f});
                                  callNative(natives::kHttpDownloadEnd, {taskId});
                              } else {
                                  callNative(natives::kHttpDownloadFinal, {taskId, error});
                              }
                          });
                      return CallResult{};
                  });
}

// Sends no event and leaves the enabled flag untouched; isNfcEnabled tests both flags, so NFC
// counts as off while it is unsupported.
void DesktopHost::setNfcSupported(bool supported) {
    m_devices.with([&](auto& d) { d.nfcSupported = supported; });
}

void DesktopHost::setNfcEnabled(bool enabled) {
    const bool changed = m_devices.with([&](auto& d) {
        const bool was = d.nfcEnabled;
        // Switching on has no effect without support, so nothing changes and no event is sent.
        // Switching on twice reports once.
        d.nfcEnabled = enabled && d.nfcSupported;
        return was != d.nfcEnabled;
    });
    if (changed) {
        const int flag = enabled ? 1 : 0;
        m_thread.post([flag] { callNative(natives::kNFCStateChange, {flag}); });
    }
}

bool DesktopHost::isNfcEnabled() const {
    return m_devices.with([](const auto& d) { return d.nfcSupported && d.nfcEnabled; });
}

void DesktopHost::tapCard(int number) {
    // A tap while NFC is off is dropped, not kept for later.
    if (isNfcEnabled()) {
        m_thread.post([number] { callNative(natives::kScanCard, {number}); });
    }
}

void DesktopHost::addReader(const std::string& id, const std::string& name) {
    // Outside a scan the reader is only stored, and the next openDevice announces it.
    const bool scanning = m_devices.with([&](auto& d) {
        d.readers.emplace_back(id, name);
        return d.scanning;
    });
    if (scanning) {
        m_thread.post([id, name] { callNative(natives::kScanedDevice, {id, name}); });
    }
}

bool DesktopHost::isReaderConnected() const {
    return m_devices.with([](const auto& d) { return d.connected.has_value(); });
}

std::string DesktopHost::connectedReader() const {
    return m_devices.with([](const auto& d) { return d.connected.value_or(std::string()); });
}

void DesktopHost::addReaderFailingOnce(const std::string& id, const std::string& name) {
    // Marked before the reader is added, since adding it during a scan announces it and a connect
    // may follow at once.
    m_devices.with([&](auto& d) { d.failingOnce.push_back(id); });
    addReader(id, name);
}

void DesktopHost::connectReader(const std::string& id) {
    const bool known = m_devices.with([&](auto& d) {
        const auto failing = std::find(d.failingOnce.begin(), d.failingOnce.end(), id);
        // Each attempt uses up one mark: for a reader marked once, the first connect reports 1 and
        // the second, finding it in the list, reports 0. An id that was never added also reports
        // 1.
        if (failing != d.failingOnce.end()) {
            d.failingOnce.erase(failing);
            return false;
        }
        for (const auto& reader : d.readers) {
            if (reader.first == id) {
                d.connected = id;
                d.paired = id;
                return true;
            }
        }
        return false;
    });
    const int code = known ? 0 : 1;
    // The delay is read when the connect is requested, so a later change does not affect this
    // attempt. The wait happens inside the posted task, which means isReaderConnected can already
    // be true before the event goes out.
    const double delay = m_connectDelaySeconds.load();
    m_thread.post([code, delay] {
        if (delay > 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(delay));
        }
        callNative(natives::kConnectDeviceStateChange, {code});
    });
}

void DesktopHost::dropReaderConnection() {
    // The old state is read and cleared together, so a second disconnect finds nothing and sends
    // no event. 1 is the same code that a failed connect reports.
    const bool wasConnected = m_devices.with([](auto& d) {
        const bool was = d.connected.has_value();
        d.connected.reset();
        return was;
    });
    if (wasConnected) {
        m_thread.post([] { callNative(natives::kConnectDeviceStateChange, {1}); });
    }
}

void DesktopHost::readerData(const std::string& hex) {
    // Data is dropped unless a reader is connected when this is called.
    if (isReaderConnected()) {
        m_thread.post([hex] { callNative(natives::kRecvData, {hex}); });
    }
}

void DesktopHost::putCardOnReader(int number) {
    char frame[16];
    // The number is cut to its low 16 bits and written as four hex digits: 10 gives "AB03000A" and
    // 70000 gives "AB031170". The eight characters and the terminator fit the buffer.
    std::snprintf(frame, sizeof frame, "AB03%04X", static_cast<unsigned>(number) & 0xffffu);
    readerData(frame);
}

void DesktopHost::clearReader() {
    // Goes through readerData, so it too is dropped without a connected reader.
    readerData("AB040000");
}

void DesktopHost::setCallState(int code) {
    // The code is passed on as given and not stored, so repeating it sends another event.
    m_thread.post([code] { callNative(natives::kPhoneStateChange, {code}); });
}

void DesktopHost::setConnectivity(int code) {
    m_thread.post([code] { callNative(natives::kNetStateChange, {code}); });
}

DesktopHost::Orientation DesktopHost::orientation() const {
    return m_devices.with([](const auto& d) { return d.orientation; });
}

void DesktopHost::setOrientationObserver(OrientationObserver observer) {
    m_devices.with([&](auto& d) { d.orientationObserver = std::move(observer); });
}

void DesktopHost::setOrientation(Orientation orientation) {
    // The observer is copied out and called after the new orientation is stored, so it can call
    // orientation() or replace itself. It runs on the calling thread, even when the orientation is
    // the same as before.
    OrientationObserver observer = m_devices.with([&](auto& d) {
        d.orientation = orientation;
        return d.orientationObserver;
    });
    if (observer) {
        observer(orientation);
    }
}

void DesktopHost::waitIdle() {
    m_thread.waitIdle();
}

}  // namespace host
