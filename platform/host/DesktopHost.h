// Any thread. Device reports reach the native side on the host's own thread, answers and
// download reports on the transport's threads; never on the caller's.
#pragma once

#include <atomic>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Guarded.h"
#include "host/Host.h"
#include "host/HostThread.h"
#include "host/HttpTransport.h"
#include "host/MethodTable.h"

namespace host {

// The host layer of the desktop program: real unique ids, the window's orientation, an
// HTTP transport, and NFC, card reader, call state and connectivity that the program drives.
class DesktopHost : public Host {
public:
    enum class Orientation { Landscape, Portrait };
    using OrientationObserver = std::function<void(Orientation)>;

    // Without a transport the HTTP methods are absent, so requests are never answered.
    explicit DesktopHost(std::shared_ptr<HttpTransport> transport = nullptr);
    ~DesktopHost() override;

    CallResult callStatic(const std::string& className, const std::string& method,
                          const std::string& signature,
                          const std::vector<std::string>& arguments) override;

    // NFC. A card is read only while NFC is supported and on.
    void setNfcSupported(bool supported);
    void setNfcEnabled(bool enabled);  // reports NFCStateChange when it changes
    bool isNfcEnabled() const;
    void tapCard(int number);

    // Bluetooth card readers within reach; a scan reports each of them.
    void addReader(const std::string& id, const std::string& name);
    // A pretend reader whose first connection attempt fails, as a reader out of reach does.
    void addReaderFailingOnce(const std::string& id, const std::string& name);
    // How long a connection attempt takes before it is reported, as a real pairing does;
    // none until set. The host thread waits that long, so keep it short.
    void setReaderConnectDelay(double seconds) { m_connectDelaySeconds = seconds; }
    bool isReaderConnected() const;
    std::string connectedReader() const;
    // What the connected reader sends, as hexadecimal text; nothing while none is connected.
    void readerData(const std::string& hex);
    void putCardOnReader(int number);  // the frame AB 03 <number, two bytes>
    void clearReader();                // the frame AB 04 00 00
    void dropReaderConnection();

    // The phone's call state and connectivity, in the host's own codes.
    void setCallState(int code);
    void setConnectivity(int code);

    Orientation orientation() const;
    // Told on the caller's thread whenever the native side changes the orientation.
    void setOrientationObserver(OrientationObserver observer);

    // Returns once every device report made so far has been delivered.
    void waitIdle();

private:
    struct Devices {
        bool nfcSupported = true;
        bool nfcEnabled = false;
        std::vector<std::pair<std::string, std::string>> readers;  // (id, name)
        bool scanning = false;
        std::optional<std::string> connected;
        std::optional<std::string> paired;
        std::vector<std::string> failingOnce;  // ids whose next connection fails
        Orientation orientation = Orientation::Landscape;
        OrientationObserver orientationObserver;
    };

    void installContract();
    void installTransport();
    void connectReader(const std::string& id);
    void setOrientation(Orientation orientation);

    std::shared_ptr<HttpTransport> m_transport;
    MethodTable m_methods;
    base::Guarded<Devices> m_devices;
    HostThread m_thread;
    std::atomic<double> m_connectDelaySeconds{0};
};

}  // namespace host
