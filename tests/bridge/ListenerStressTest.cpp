/*
 * Runs host threads that dispatch events without pause while the main thread creates, replaces and
 * destroys listeners, and checks that no callback runs after its listener is gone. Each listener
 * gets a Probe, which the main thread marks as destroyed only after the destructor, rebind or
 * unbind has returned. The callbacks go through touch(), which counts a call on a marked probe as
 * late. Events queued for the main thread are delivered in between by runMainThread(), and some of
 * those callbacks change the set of listeners themselves. Probes are kept to the end, so a late
 * call is counted instead of reading freed memory.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BridgeFixture.h"
#include "bridge/BlueDeviceListener.h"
#include "bridge/NFCDeviceListener.h"
#include "bridge/NetWorkStateListener.h"
#include "bridge/PhoneStateListener.h"
#include "host/NativeMethods.h"

namespace {

using bridgetest::BridgeTest;
namespace natives = host::natives;

// What a listener's callbacks check: their listener is still alive when they run.
struct Probe {
    // Written by the main thread and read by host threads, hence atomic.
    std::atomic<bool> destroyed{false};
    std::atomic<int> calls{0};
};

std::atomic<int> g_lateCalls{0};

// The check comes before the count, so a late call shows up in both numbers.
void touch(Probe* probe) {
    if (probe->destroyed.load()) {
        ++g_lateCalls;
    }
    ++probe->calls;
}

class ListenerStress : public BridgeTest {
protected:
    // The probe is only borrowed; m_probes owns it.
    struct Blue {
        std::unique_ptr<BlueDeviceListener> listener;
        Probe* probe;
    };
    struct Nfc {
        std::unique_ptr<NFCDeviceListener> listener;
        Probe* probe;
    };

    // These callbacks point at probes owned by the fixture, so they must be gone before it is.
    // That matters most for the network and phone bindings, which no member here owns. The base
    // TearDown runs the main loop once more and comes last.
    void TearDown() override {
        m_blue.clear();
        m_nfc.clear();
        unbindNetWorkStateListener();
        unbindPhoneStateListener();
        BridgeTest::TearDown();
    }

    // The probe is allocated on its own, so the pointer stays valid while m_probes grows.
    Probe* newProbe() {
        m_probes.push_back(std::make_unique<Probe>());
        return m_probes.back().get();
    }

    // Some listeners change the scene from their main-thread callbacks: they destroy a
    // listener (maybe themselves) and create another while the walk is running.
    void addBlue(bool changesScene) {
        Probe* probe = newProbe();
        // touch() comes first, because removeBlue() may pick this very listener and mark its probe
        // as destroyed.
        auto onMain = [this, probe, changesScene] {
            touch(probe);
            if (changesScene) {
                // This can destroy the listener whose callback is running. The next line still
                // needs the captured this, so the dispatch must keep the callback alive until it
                // returns.
                removeBlue();
                // The replacement does not change the scene, so one event cannot set off an
                // endless chain.
                addBlue(false);
            }
        };
        // Only the connect and device callbacks may change the scene, as they run on the main
        // thread. The data callback runs on host threads and must not touch m_blue, which has no
        // lock.
        m_blue.push_back(Blue{std::make_unique<BlueDeviceListener>(
                                  [onMain](bool) { onMain(); },
                                  [probe](const std::vector<unsigned char>&) { touch(probe); },
                                  [onMain](const std::string&, std::string) { onMain(); }),
                              probe});
    }

    void removeBlue() {
        if (m_blue.empty()) {
            return;
        }
        const size_t index = m_random() % m_blue.size();
        // Moved out and erased before it is destroyed, so m_blue is already consistent while the
        // destructor waits for a running callback.
        Blue doomed = std::move(m_blue[index]);
        m_blue.erase(m_blue.begin() + static_cast<std::ptrdiff_t>(index));
        // The order matters: the probe is marked only after the destructor has returned. Marked
        // earlier, a callback that the destructor is still waiting for would be counted as late.
        doomed.listener.reset();
        doomed.probe->destroyed = true;
    }

    void addNfc() {
        Probe* probe = newProbe();
        m_nfc.push_back(Nfc{std::make_unique<NFCDeviceListener>([probe](bool) { touch(probe); },
                                                                [probe](int) { touch(probe); }),
                            probe});
    }

    void removeNfc() {
        if (m_nfc.empty()) {
            return;
        }
        const size_t index = m_random() % m_nfc.size();
        Nfc doomed = std::move(m_nfc[index]);
        m_nfc.erase(m_nfc.begin() + static_cast<std::ptrdiff_t>(index));
        // Same order as in removeBlue: first destroy, then mark.
        doomed.listener.reset();
        doomed.probe->destroyed = true;
    }

    // A fixed seed repeats the sequence of random numbers from run to run; the timing of the
    // threads still varies.
    std::mt19937 m_random{20240601};
    std::deque<std::unique_ptr<Probe>> m_probes;  // outlive every listener
    std::vector<Blue> m_blue;
    std::vector<Nfc> m_nfc;
};

TEST_F(ListenerStress, HostThreadsDispatchWhileMainCreatesAndDestroysListeners) {
    constexpr int kHostThreads = 4;
    constexpr int kRounds = 1500;
    constexpr int kMinimumDispatches = 2000;  // per host thread
    g_lateCalls = 0;

    std::atomic<bool> mainDone{false};
    std::atomic<int> dispatches{0};
    std::vector<std::thread> hostThreads;
    for (int t = 0; t < kHostThreads; ++t) {
        hostThreads.emplace_back([&, t] {
            // Each thread goes on until the main thread has finished and its own minimum is
            // reached, so events keep coming during all the rounds, however long they take.
            for (int i = 0; !mainDone.load() || i < kMinimumDispatches; ++i) {
                // Adding t shifts the threads against each other: at i = 0, threads 0 to 3 start
                // with cases 0 to 3.
                switch ((i + t) % 7) {
                    case 0:
                        host::callNative(natives::kRecvData, {std::string("AB03002A")});
                        break;
                    case 1:
                        host::callNative(natives::kScanCard, {i});
                        break;
                    case 2:
                        host::callNative(natives::kNFCStateChange, {i & 1});
                        break;
                    case 3:
                        host::callNative(natives::kNetStateChange, {i % 3});
                        break;
                    case 4:
                        host::callNative(natives::kPhoneStateChange, {i % 3});
                        break;
                    case 5:
                        if (i % 16 == 5) {  // each one waits in the main thread's queue
                            host::callNative(natives::kScanedDevice,
                                             {std::string("id"), std::string("name")});
                        }
                        break;
                    default:
                        if (i % 16 == 6) {
                            host::callNative(natives::kConnectDeviceStateChange, {i & 1});
                        }
                        break;
                }
                // Counts turns of the loop, including those in which the last two cases sent
                // nothing.
                ++dispatches;
            }
        });
    }

    Probe* netProbe = nullptr;
    Probe* phoneProbe = nullptr;
    for (int round = 0; round < kRounds; ++round) {
        // Rounds 0, 5, 10 and so on add a listener that changes the scene.
        addBlue(round % 5 == 0);
        addNfc();
        // Holds the number at about six, so walks stay short while listeners come and go.
        if (m_blue.size() > 6) {
            removeBlue();
        }
        if (m_nfc.size() > 6) {
            removeNfc();
        }
        if (round % 3 == 0) {
            Probe* probe = newProbe();
            // Binding replaces the earlier callback. By the time it returns the old one must have
            // finished, since its probe is marked right after.
            bindNetWorkStateListener([probe](NetWorkStateListener::NetWorkState) { touch(probe); });
            if (netProbe) {
                netProbe->destroyed = true;  // replaced: never called again
            }
            netProbe = probe;
        }
        if (round % 4 == 0) {
            Probe* probe = newProbe();
            bindPhoneStateListener([probe](PhoneStateListener::PhoneState) { touch(probe); });
            if (phoneProbe) {
                phoneProbe->destroyed = true;
            }
            phoneProbe = probe;
        }
        // Rounds 0 and 28 bind above and unbind here at once, which tests the shortest lifetime.
        // Clearing phoneProbe keeps the next bind from marking it again.
        if (round % 7 == 0) {
            unbindPhoneStateListener();
            if (phoneProbe) {
                phoneProbe->destroyed = true;
                phoneProbe = nullptr;
            }
        }
        // Running the main loop only every eighth round leaves events queued while listeners
        // change, so delivery has to go by the listeners that exist then.
        if (round % 8 == 0) {
            runMainThread();
        }
    }
    mainDone = true;
    for (auto& thread : hostThreads) {
        thread.join();
    }
    // Delivers what the host threads queued after the last round, before the probes are read.
    runMainThread();

    EXPECT_EQ(0, g_lateCalls.load());
    EXPECT_GE(dispatches.load(), kHostThreads * kMinimumDispatches);
    int called = 0;
    for (const auto& probe : m_probes) {
        called += probe->calls.load();
    }
    // Without this the test would also pass if no callback had ever run.
    EXPECT_GT(called, 0);
}

}  // namespace
