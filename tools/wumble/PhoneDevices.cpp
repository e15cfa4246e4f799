/*
 * Carries out the device commands by passing them to the desktop host and the network transport,
 * and warns in the terminal about input that will have no effect. A warning does not stop a
 * command; the host gets it all the same. run does not wait for what a command sets going: settle
 * does, by running frames until several counters of open work stay at zero.
 */
#include "PhoneDevices.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "Command.h"
#include "Console.h"
#include "FrameLoop.h"
#include "ReportingTransport.h"
#include "bridge/BlueDeviceListener.h"
#include "cardgame/WumbleMainScene.h"
#include "engine/core/Director.h"
#include "host/DesktopHost.h"
#include "net/PendingDownloads.h"
#include "net/PendingRequests.h"
#include "net/WorkerThreads.h"
#include "store/DataTableCard.h"

namespace {

// Says so when a card laid is one the catalogue does not know: the app stays silent then.
void warnUnknownCard(int number) {
    if (DataTableCard::instance()->find(number).id.empty()) {
        say("card " + std::to_string(number) + " is not in the catalogue");
    }
}

// The card number of a reader frame that lays a card (AB 03 <two bytes>), or -1.
int cardOfFrame(const std::string& hex) {
    std::string head = hex.substr(0, 4);
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Eight digits are the least that hold the header and the number, and what follows them is
    // ignored. For ab030010 the head matches once in capitals, and 0010 gives card 16.
    if (hex.size() < 8 || head != "AB03") {
        return -1;
    }
    char* end = nullptr;
    const std::string digits = hex.substr(4, 4);
    const long number = std::strtol(digits.c_str(), &end, 16);
    // strtol stops at the first character it cannot read as hex: for 00G1, end points at the G and
    // the answer is -1.
    return *end == '\0' ? static_cast<int>(number) : -1;
}

}  // namespace

PhoneDevices::PhoneDevices(std::shared_ptr<host::DesktopHost> host,
                           std::shared_ptr<ReportingTransport> network)
    : m_host(std::move(host)), m_network(std::move(network)) {}

void PhoneDevices::run(const Command& command) {
    using Kind = Command::Kind;
    switch (command.kind) {
        case Kind::Nfc:
            warnUnknownCard(command.number);
            m_host->tapCard(command.number);
            break;
        case Kind::Frame:
            // Without a reader one warning is enough, so the && skips the catalogue check; frames
            // that lay no card give -1 and skip it too.
            if (warnWithoutReader() && cardOfFrame(command.hex) >= 0) {
                warnUnknownCard(cardOfFrame(command.hex));
            }
            m_host->readerData(command.hex);
            break;
        case Kind::ReaderCard:
            if (warnWithoutReader()) {
                warnUnknownCard(command.number);
            }
            m_host->putCardOnReader(command.number);
            break;
        case Kind::ReaderClear:
            warnWithoutReader();
            m_host->clearReader();
            break;
        case Kind::ReaderConnect:
            BlueDeviceListener::connect(kReaderId);
            break;
        case Kind::ReaderDisconnect:
            m_host->dropReaderConnection();
            break;
        case Kind::Network:
            // The transport is switched before the host is told, so whatever reacts to the new
            // state during that call already finds the network that way.
            m_network->setNetworkOn(command.number != 0);  // host code 0: no connection
            m_host->setConnectivity(command.number);
            break;
        case Kind::Call:
            m_host->setCallState(command.number);
            break;
        default:
            break;
    }
}

void PhoneDevices::settle(std::chrono::steady_clock::duration limit) const {
    using Clock = std::chrono::steady_clock;
    auto* director = engine::Director::getInstance();
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(director->getAnimationInterval()));
    const Clock::time_point end = Clock::now() + limit;
    // a hand-over leaves a moment between one count going down and the next going up
    constexpr int kQuietChecks = 3;
    int quiet = 0;
    while (quiet < kQuietChecks) {
        // Tested before each look, so a limit of zero gives up at once.
        if (Clock::now() >= end) {
            say("leaving with work still running");
            return;
        }
        m_host->waitIdle();
        const bool idle = WumbleMainScene::pendingEntries() == 0 &&
                          director->getScheduler()->pendingMainThreadFunctions() == 0 &&
                          net::PendingRequests::size() == 0 && net::PendingDownloads::size() == 0 &&
                          net::WorkerThreads::running() == 0;
        // One busy look starts the count again: after idle, idle, busy, idle, two more idle looks
        // are needed.
        quiet = idle ? quiet + 1 : 0;
        // Running the app for a frame between looks gives queued functions the main thread they
        // wait for. When the program is leaving, the wait ends here without a message.
        if (!FrameLoop::runUntil(Clock::now() + interval)) {
            return;
        }
    }
}

bool PhoneDevices::warnWithoutReader() const {
    if (!m_host->isReaderConnected()) {
        say("no card reader is connected (reader connect): the frame goes nowhere");
        return false;
    }
    return true;
}
