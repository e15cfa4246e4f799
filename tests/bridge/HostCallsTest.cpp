/*
 * Checks the calls that go from C++ to the host's Java methods, using a test host that records
 * them. Each record holds the class, method, signature, string arguments and calling thread, and
 * whether the method was found. Tests run a wrapper and then read the records through calls() or
 * callsTo(), which list failed lookups too. A missing method or host must end in false, in nothing
 * at all or, for createUUID, in an id made locally. Those local ids have to stay distinct across
 * threads.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BridgeFixture.h"
#include "bridge/BlueDeviceListener.h"
#include "bridge/HostCalls.h"

namespace {

using bridgetest::BridgeTest;

// JNI class names are written with slashes, not dots.
constexpr const char* kAndroid = "org/quillmoor/wumble/Android";
constexpr const char* kBluePackage = "org/quillmoor/bluetooth/BluePackage";

class HostCalls : public BridgeTest {};

// 8-4-4-4-12 lower-case hexadecimal digits
bool looksLikeUuid(const std::string& id) {
    // 32 digits and 4 dashes make 36 characters. Checking the length first also keeps the loop
    // from accepting a shorter id that is right as far as it goes.
    if (id.size() != 36) {
        return false;
    }
    for (size_t i = 0; i < id.size(); ++i) {
        // The dashes follow the groups: 8, then 8 + 1 + 4 = 13, then 18 and 23.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = id[i];
        // Upper-case digits are rejected too. The digits that hold a UUID's version and variant
        // are not looked at.
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

TEST_F(HostCalls, CallTheHostByClassMethodAndSignature) {
    // One row per wrapper. The signature uses JNI notation, with parameter types inside the
    // parentheses and the return type after them: V is void, Z is boolean. Since call returns
    // void, the wrappers' results are dropped here and only the recorded call is compared.
    struct {
        const char* what;
        std::function<void()> call;
        const char* className;
        const char* method;
        const char* signature;
        std::vector<std::string> arguments;
    } cases[] = {
        {"listen", [] { BlueDeviceListener::listen(); }, kBluePackage, "listen", "()V", {}},
        {"scan", [] { BlueDeviceListener::scan(); }, kBluePackage, "openDevice", "()V", {}},
        {"cancelScan",
         [] { BlueDeviceListener::cancelScan(); },
         kBluePackage,
         "stopScan",
         "()V",
         {}},
        {"connect",
         [] { BlueDeviceListener::connect("00:11:22"); },
         kBluePackage,
         "connect",
         "(Ljava/lang/String;)V",
         {"00:11:22"}},
        {"deconnect",
         [] { BlueDeviceListener::deconnect(); },
         kBluePackage,
         "deconnect",
         "()V",
         {}},
        {"openNFC", [] { openNFC(); }, kAndroid, "openNFC", "()V", {}},
        {"whetherSupportNFC",
         [] { whetherSupportNFC(); },
         kAndroid,
         "whetherSupportNFC",
         "()Z",
         {}},
        {"whetherOpenNFC", [] { whetherOpenNFC(); }, kAndroid, "whetherOpenNFC", "()Z", {}},
        {"createUUID", [] { createUUID(); }, kAndroid, "createUUID", "()Ljava/lang/String;", {}},
        {"httpGet",
         [] { hostHttpGet("http://s/a?x=1", "tok", "r1"); },
         kAndroid,
         "httpGet",
         "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
         {"http://s/a?x=1", "tok", "r1"}},
        {"httpPost",
         [] { hostHttpPost("http://s/p", "a=1&b=2", "", "r2"); },
         kAndroid,
         "httpPost",
         "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
         {"http://s/p", "a=1&b=2", "", "r2"}},
        {"httpDownload",
         [] { hostHttpDownload("t1", "http://s/f.mp3", "/w/t1.mp3"); },
         kAndroid,
         "httpDownload",
         "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
         {"t1", "http://s/f.mp3", "/w/t1.mp3"}},
    };
    for (const auto& c : cases) {
        // Leaves only this row's call in the record, so the count must be exactly 1.
        m_host->clearCalls();
        c.call();
        const auto calls = m_host->calls();
        // ASSERT, because calls[0] is read next and must exist.
        ASSERT_EQ(1u, calls.size()) << c.what;
        EXPECT_EQ(c.className, calls[0].className) << c.what;
        EXPECT_EQ(c.method, calls[0].method) << c.what;
        EXPECT_EQ(c.signature, calls[0].signature) << c.what;
        EXPECT_EQ(c.arguments, calls[0].arguments) << c.what;
        EXPECT_TRUE(calls[0].found) << c.what;
    }
}

TEST_F(HostCalls, LookTheMethodUpOnEveryCallAndSkipOneThatIsMissing) {
    BlueDeviceListener::listen();
    m_host->removeMethod(kBluePackage, "listen");
    BlueDeviceListener::listen();
    int answered = 0;
    // Putting the method back must work at once, which fails if the wrapper remembers an earlier
    // lookup, whether found or not. The handler is installed after two calls, so it answers only
    // the third.
    m_host->setMethod(kBluePackage, "listen", "()V", [&](const std::vector<std::string>&) {
        ++answered;
        return host::CallResult{};
    });
    BlueDeviceListener::listen();
    const auto calls = m_host->callsTo("listen");
    // The failed lookup is recorded as well, which gives three records: found, not found, found.
    ASSERT_EQ(3u, calls.size());
    EXPECT_TRUE(calls[0].found);
    EXPECT_FALSE(calls[1].found);
    EXPECT_TRUE(calls[2].found);
    EXPECT_EQ(1, answered);
}

TEST_F(HostCalls, AMissingMethodAnswersFalseOrEmpty) {
    // Answering true first proves that the false results further down come from the missing
    // methods and not from the host's default answer.
    m_host->setBooleanAnswer(kAndroid, "whetherSupportNFC", true);
    m_host->setBooleanAnswer(kAndroid, "whetherOpenNFC", true);
    EXPECT_TRUE(whetherSupportNFC());
    EXPECT_TRUE(whetherOpenNFC());
    EXPECT_FALSE(createUUID().empty());
    EXPECT_TRUE(hostHttpGet("u", "", "r"));

    for (const char* method : {"whetherSupportNFC", "whetherOpenNFC", "createUUID", "httpGet",
                               "httpPost", "httpDownload", "openNFC"}) {
        m_host->removeMethod(kAndroid, method);
    }
    EXPECT_FALSE(whetherSupportNFC());
    EXPECT_FALSE(whetherOpenNFC());
    EXPECT_TRUE(looksLikeUuid(createUUID()));  // one of our own, below
    EXPECT_FALSE(hostHttpGet("u", "", "r"));
    EXPECT_FALSE(hostHttpPost("u", "", "", "r"));
    EXPECT_FALSE(hostHttpDownload("t", "u", "p"));
    // Returns nothing, so the check is that the call comes back although its method is missing.
    openNFC();

    // The fixture keeps its own pointer to the host, so TearDown can still call waitIdle() on it.
    host::installHost(nullptr);  // no host at all: every lookup fails
    EXPECT_FALSE(whetherSupportNFC());
    EXPECT_TRUE(looksLikeUuid(createUUID()));
    BlueDeviceListener::scan();
}

// Requests and downloads wait in registries under their id: ids must differ even when the host
// gives none, on every thread at once.
TEST_F(HostCalls, WithoutTheHostsIdsOurOwnNeverCollide) {
    m_host->removeMethod(kAndroid, "createUUID");
    constexpr int kThreads = 4;
    constexpr int kEach = 5000;
    // One vector per thread, all made before the threads start, so each thread appends to its own
    // without a lock.
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kEach; ++i) {
                made[t].push_back(createUUID());
            }
        });
    }
    // The vectors may be read only after the threads have finished with them.
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<std::string> distinct;
    for (const auto& ids : made) {
        for (const std::string& id : ids) {
            ASSERT_TRUE(looksLikeUuid(id)) << id;
            distinct.insert(id);
        }
    }
    // 4 * 5000 = 20000 ids. A duplicate would make the set smaller.
    EXPECT_EQ(size_t(kThreads * kEach), distinct.size());
    // The host is asked again each time, even though the method was missing on the call before.
    EXPECT_EQ(size_t(kThreads * kEach), m_host->callsTo("createUUID").size());
    EXPECT_FALSE(m_host->callsTo("createUUID").front().found);
}

TEST_F(HostCalls, CreateUuidAsksOnAThreadOfItsOwnAndWaitsForIt) {
    const std::string id = createUUID();
    const auto calls = m_host->callsTo("createUUID");
    ASSERT_EQ(1u, calls.size());
    // The host saw the request on another thread, yet createUUID had the answer when it returned,
    // so the caller waits for that thread.
    EXPECT_NE(std::this_thread::get_id(), calls[0].thread);
    // This is the host's own id, not a local one. The value relies on this being the first id that
    // the test's host hands out.
    EXPECT_EQ("00000000-0000-4000-8000-000000000001", id);
    EXPECT_NE(id, createUUID());
}

}  // namespace
