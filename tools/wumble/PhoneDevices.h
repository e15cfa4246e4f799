// Main thread only.
#pragma once

#include <chrono>
#include <memory>

struct Command;
class ReportingTransport;

namespace host {
class DesktopHost;
}

// The phone's devices as the user drives them: cards laid on the phone or the reader, the
// reader's connection, the network and the call state.
class PhoneDevices {
public:
    static constexpr const char* kReaderId = "reader-1";
    static constexpr const char* kReaderName = "Wumble card reader";

    PhoneDevices(std::shared_ptr<host::DesktopHost> host,
                 std::shared_ptr<ReportingTransport> network);

    // Runs a device command; the others are left alone.
    void run(const Command& command);

    // Runs the app until what was started has settled: the cards handed to the app, their
    // answers, downloads and audio starts. Gives up, saying so, after `limit`.
    void settle(std::chrono::steady_clock::duration limit) const;

    host::DesktopHost& host() const { return *m_host; }

private:
    // Answers whether the reader is connected.
    bool warnWithoutReader() const;

    std::shared_ptr<host::DesktopHost> m_host;
    std::shared_ptr<ReportingTransport> m_network;
};
