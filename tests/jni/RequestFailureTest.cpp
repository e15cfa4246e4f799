/*
 * Checks that a POST, a GET and a download each end through their second callback when the Java
 * side cannot carry them out. The callbacks of sendAll record texts in a shared Outcomes while the
 * test thread blocks in waitFor. One test makes the host methods throw; the other needs a Java
 * machine started with the partial classes and is skipped if the process already has another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "JniFixture.h"
#include "bridge/HostCallbacks.h"
#include "net/Http.h"
#include "net/WorkerThreads.h"
#include "store/DataTableFile.h"
#include "support/FreshTables.h"

namespace {

// What ended the requests and downloads of one test, as their callbacks reported it.
class Outcomes {
public:
    void add(const std::string& outcome) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_outcomes.push_back(outcome);
        m_changed.notify_all();
    }

    // The outcomes once `count` have come (or what came within a generous bound).
    std::vector<std::string> waitFor(size_t count) {
        // The wait gives the mutex up, so add can get in from other threads. The count is also
        // tested before sleeping, so early outcomes are not missed. After 20 seconds the shorter
        // list is returned, and the caller's comparison fails instead of hanging.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(20),
                           [&] { return m_outcomes.size() >= count; });
        return m_outcomes;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_outcomes;
};

// A POST, a GET and a download; each reports "name success" or "name final".
void sendAll(Outcomes& outcomes) {
    const Http::Parameters parameters{{"RFID", "102"}};
    // The callbacks hold outcomes by reference, so it must outlive all three requests.
    Http::Post(
        "http://service.test/api/card/app/get.do", &parameters,
        [&](Http*, std::string) { outcomes.add("post success"); },
        [&](Http*, std::string) { outcomes.add("post final"); }, false);
    Http::Get(
        "http://service.test/api/groups", &parameters,
        [&](Http*, std::string) { outcomes.add("get success"); },
        [&](Http*, std::string) { outcomes.add("get final"); }, false);
    Http::DownloadFile(
        "http://service.test/files/a.mp3", ".mp3",
        [&](Http*, DataFileInfo) { outcomes.add("download success"); },
        [&](Http*, DataFileInfo) { outcomes.add("download final"); }, nullptr, "");
}

std::vector<std::string> sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The requests may end in any order, so results are sorted before comparison; this list must
// itself stay in alphabetical order.
const std::vector<std::string> kAllFailed = {"download final", "get final", "post final"};

class RequestFailure : public jnitest::JniTest {
protected:
    void SetUp() override {
        JniTest::SetUp();
        hostcallbacks::registerAll();
        Http::registerHostCallbacks();
        ASSERT_TRUE(testsupport::freshTables<DataTableFile>());
    }
    void TearDown() override {
        net::WorkerThreads::waitUntilIdle();
        JniTest::TearDown();
    }
};

// A host method that throws takes nothing: each request ends through its final callback.
TEST_F(RequestFailure, AThrowingHostMethodEndsTheRequestAsFailed) {
    for (const char* method : {"Android.httpPost", "Android.httpGet", "Android.httpDownload"}) {
        jnitest::callVoid(jnitest::kHostClass, "throwFrom", "(Ljava/lang/String;)V",
                          jnitest::asciiText(method).get());
    }
    Outcomes outcomes;
    sendAll(outcomes);
    EXPECT_EQ(kAllFailed, sorted(outcomes.waitFor(3)));
    // The third outcome may arrive while its worker is still finishing, so the calls and the
    // download count are read once the workers are idle.
    net::WorkerThreads::waitUntilIdle();
    std::vector<std::string> handed;
    for (const auto& call : javaCalls()) {
        if (call.method != "Android.createUUID") {
            handed.push_back(call.method);
        }
    }
    // Each method appears exactly once: the call reached Java although it threw, and was not
    // repeated.
    EXPECT_EQ(
        (std::vector<std::string>{"Android.httpDownload", "Android.httpGet", "Android.httpPost"}),
        sorted(handed));
    EXPECT_EQ(0u, Http::runningDownloads());
    EXPECT_FALSE(exceptionPending());
}

// A host whose Android class is missing: the same, through the real machine's failed lookup.
TEST(RequestFailurePartialHost, AMissingHostMethodEndsTheRequestAsFailed) {
    // A process has one Java machine, its class path fixed at creation, so this argument counts
    // only if no earlier test made it.
    jnitest::javaVm(WUMBLE_JNI_TEST_PARTIAL_CLASSES);
    if (jnitest::javaVmClassPath() != WUMBLE_JNI_TEST_PARTIAL_CLASSES) {
        GTEST_SKIP() << "the process's machine was made with the full test host";
    }
    ASSERT_EQ(JNI_VERSION_1_6, jni::JniLibrary::onLoad(jnitest::javaVm()));
    hostcallbacks::registerAll();
    Http::registerHostCallbacks();
    ASSERT_TRUE(testsupport::freshTables<DataTableFile>());
    Outcomes outcomes;
    sendAll(outcomes);
    EXPECT_EQ(kAllFailed, sorted(outcomes.waitFor(3)));
    net::WorkerThreads::waitUntilIdle();
    EXPECT_EQ(0u, Http::runningDownloads());
    EXPECT_FALSE(jnitest::env()->ExceptionCheck());
    jni::JniLibrary::onUnload();
}

}  // namespace
