/*
 * Drives a DesktopHost from both sides: static method calls named by class, method and JNI
 * signature go in, and callbacks come out as registered natives. A test registers a NativeRecorder
 * for the callbacks it compares, calls methods or simulates hardware, waits for the host to go
 * idle where callbacks may still be on their way, and checks the recorded calls as lines of text.
 * The recorder is declared before the desktop, so it is destroyed after it. HTTP runs over a
 * ScriptedTransport, which finishes each handler before it returns.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <thread>

#include "NativeRecorder.h"
#include "host/DesktopHost.h"
#include "host/NativeMethods.h"

namespace {

using host::DesktopHost;
namespace natives = host::natives;

// httpGet and httpDownload share this shape but not its meaning: httpGet takes url, token, request
// id, while httpDownload takes task id, url, local path.
constexpr const char* kText3 = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
// httpPost has the form body between url and token: url, body, token, request id.
constexpr const char* kText4 =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";

host::CallResult call(DesktopHost& desktop, const char* className, const char* method,
                      const char* signature, std::vector<std::string> arguments = {}) {
    return desktop.callStatic(className, method, signature, arguments);
}

// Answers at once, on a thread of its own, with what the test put in.
class ScriptedTransport : public host::HttpTransport {
public:
    // Read when get or post is called, so a test can change it between two requests.
    Response response;
    bool downloadComplete = true;
    std::string downloadError;
    std::vector<std::string> seen;

    void get(const std::string& url, const std::string& token, ResponseHandler handler) override {
        seen.push_back("GET " + url + " " + token);
        // The join makes the call synchronous: the handler has run by the time get returns. The
        // extra thread is there so that a test can tell callbacks from calls made on its own
        // thread.
        std::thread([handler, r = response] { handler(r); }).join();
    }
    void post(const std::string& url, const std::string& formBody, const std::string& token,
              ResponseHandler handler) override {
        seen.push_back("POST " + url + " " + formBody + " " + token);
        std::thread([handler, r = response] { handler(r); }).join();
    }
    void download(const std::string& url, const std::string& localPath,
                  DownloadHandler handler) override {
        seen.push_back("DOWNLOAD " + url + " " + localPath);
        // Unlike get, this reads the two download fields through the object, on the new thread.
        // The join keeps the test from changing them or destroying the transport meanwhile.
        std::thread([=, this] { handler(downloadComplete, downloadError); }).join();
    }
};

// Flattens each call to its name and arguments, parted by spaces, in arrival order: scanCard with
// the int 2 becomes "scanCard 2".
std::vector<std::string> described(const hosttest::NativeRecorder& recorder) {
    std::vector<std::string> all;
    for (const auto& entry : recorder.received()) {
        std::string line = entry.name;
        for (const auto& value : entry.arguments.values()) {
            // Added before the kind is known, so an empty string, or a kind not handled below,
            // leaves just the space.
            line += " ";
            if (const int* number = std::get_if<int>(&value)) {
                line += std::to_string(*number);
            } else if (const float* real = std::get_if<float>(&value)) {
                // Cut to a whole number, so a rate of 100.0f reads "100" and not "100.000000". A
                // rate of 99.9f would read "99".
                line += std::to_string(static_cast<int>(*real));
            } else if (const std::string* text = std::get_if<std::string>(&value)) {
                line += *text;
            }
        }
        all.push_back(line);
    }
    return all;
}

TEST(DesktopHost, MakesRandomVersion4Ids) {
    DesktopHost desktop;
    // Version 4 puts a 4 at the start of the third group and 8, 9, a or b at the start of the
    // fourth. regex_match needs the whole text to fit, and upper case fails.
    const std::regex uuidShape(
        "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> ids;
    for (int i = 0; i < 100; ++i) {
        const auto result =
            call(desktop, host::kAndroidClass, "createUUID", "()Ljava/lang/String;");
        ASSERT_TRUE(result.found);
        EXPECT_TRUE(std::regex_match(result.text, uuidShape)) << result.text;
        ids.insert(result.text);
    }
    // The set drops duplicates, so one repeated id would leave 99.
    EXPECT_EQ(100u, ids.size());
}

TEST(DesktopHost, FollowsTheActivityOrientation) {
    DesktopHost desktop;
    std::vector<DesktopHost::Orientation> told;
    // Two entries are expected at the end, so setting the observer must not report the starting
    // Landscape. Nothing waits before the comparison, so the observer has to be told during the
    // calls.
    desktop.setOrientationObserver([&](DesktopHost::Orientation o) { told.push_back(o); });
    EXPECT_EQ(DesktopHost::Orientation::Landscape, desktop.orientation());
    EXPECT_TRUE(call(desktop, host::kActivityClass, "ChangePort", "()V").found);
    EXPECT_EQ(DesktopHost::Orientation::Portrait, desktop.orientation());
    EXPECT_TRUE(call(desktop, host::kActivityClass, "ChangeLand", "()V").found);
    EXPECT_EQ((std::vector<DesktopHost::Orientation>{DesktopHost::Orientation::Portrait,
                                                     DesktopHost::Orientation::Landscape}),
              told);
}

TEST(DesktopHost, NfcReadsCardsOnlyWhileSwitchedOn) {
    hosttest::NativeRecorder recorder{natives::kNFCStateChange, natives::kScanCard};
    DesktopHost desktop;
    EXPECT_TRUE(call(desktop, host::kAndroidClass, "whetherSupportNFC", "()Z").boolean);
    EXPECT_FALSE(call(desktop, host::kAndroidClass, "whetherOpenNFC", "()Z").boolean);
    desktop.tapCard(1);  // off: not read
    // Switching on by this method reports state 1, through the same native that later reports 0
    // for setNfcEnabled(false).
    call(desktop, host::kAndroidClass, "openNFC", "()V");
    EXPECT_TRUE(call(desktop, host::kAndroidClass, "whetherOpenNFC", "()Z").boolean);
    desktop.tapCard(2);
    desktop.setNfcEnabled(true);  // no change, no report
    desktop.setNfcEnabled(false);
    desktop.tapCard(3);
    desktop.setNfcSupported(false);
    desktop.setNfcEnabled(true);  // without NFC hardware it stays off
    // The natives run on another thread, so the list is complete only once the host is idle. Three
    // lines remain: on, card 2, off. Cards 1 and 3 met a switched-off reader.
    desktop.waitIdle();
    EXPECT_EQ((std::vector<std::string>{"NFCStateChange 1", "scanCard 2", "NFCStateChange 0"}),
              described(recorder));
    EXPECT_FALSE(call(desktop, host::kAndroidClass, "whetherSupportNFC", "()Z").boolean);
    for (const auto& entry : recorder.received()) {
        EXPECT_NE(std::this_thread::get_id(), entry.thread);
    }
}

TEST(DesktopHost, CardReaderScansConnectsAndSendsFrames) {
    hosttest::NativeRecorder recorder{natives::kScanedDevice, natives::kConnectDeviceStateChange,
                                      natives::kRecvData};
    DesktopHost desktop;
    const char* blue = host::kBluePackageClass;
    desktop.addReader("00:11", "Reader A");
    desktop.readerData("AB030001");  // nothing connected yet
    // Scanning reports the readers that were there before it, here 00:11, as well as those added
    // while it runs.
    call(desktop, blue, "openDevice", "()V");
    desktop.addReader("00:22", "Reader B");  // found while scanning
    call(desktop, blue, "stopScan", "()V");
    desktop.addReader("00:33", "Reader C");  // not scanning any more
    // No reader has this address, so the attempt reports state 1, not connected. The next connect
    // finds 00:22 and reports 0, connected.
    call(desktop, blue, "connect", "(Ljava/lang/String;)V", {"99:99"});
    call(desktop, blue, "connect", "(Ljava/lang/String;)V", {"00:22"});
    // 42 is 2A in hex, so the frame ends in 002A. Clearing the reader then sends AB040000.
    desktop.putCardOnReader(42);
    desktop.clearReader();
    call(desktop, blue, "deconnect", "()V");
    call(desktop, blue, "deconnect", "()V");  // already apart: no report
    call(desktop, blue, "listen", "()V");     // back to the paired reader
    // listen reported 0 once more without being given an address; this drop adds the closing 1.
    desktop.dropReaderConnection();
    desktop.waitIdle();
    EXPECT_EQ((std::vector<std::string>{
                  "scanedDevice 00:11 Reader A", "scanedDevice 00:22 Reader B",
                  "connectDeviceStateChange 1", "connectDeviceStateChange 0", "recvData AB03002A",
                  "recvData AB040000", "connectDeviceStateChange 1", "connectDeviceStateChange 0",
                  "connectDeviceStateChange 1"}),
              described(recorder));
    EXPECT_FALSE(desktop.isReaderConnected());
}

TEST(DesktopHost, APretendReaderFailingOnceConnectsOnTheSecondAttempt) {
    hosttest::NativeRecorder recorder{natives::kConnectDeviceStateChange};
    DesktopHost desktop;
    const char* blue = host::kBluePackageClass;
    desktop.addReaderFailingOnce("00:44", "Reader D");
    // The planned failure uses up this attempt and reports 1. The same call below then succeeds
    // and reports 0.
    call(desktop, blue, "connect", "(Ljava/lang/String;)V", {"00:44"});
    EXPECT_FALSE(desktop.isReaderConnected());
    call(desktop, blue, "connect", "(Ljava/lang/String;)V", {"00:44"});
    desktop.waitIdle();
    EXPECT_EQ(
        (std::vector<std::string>{"connectDeviceStateChange 1", "connectDeviceStateChange 0"}),
        described(recorder));
    EXPECT_EQ(desktop.connectedReader(), "00:44");
}

TEST(DesktopHost, ReportsCallStateAndConnectivityInHostCodes) {
    hosttest::NativeRecorder recorder{natives::kPhoneStateChange, natives::kNetStateChange};
    DesktopHost desktop;
    // The numbers reach the natives unchanged, and calls to two different natives keep their order
    // relative to each other.
    desktop.setCallState(1);
    desktop.setConnectivity(0);
    desktop.setCallState(0);
    desktop.setConnectivity(2);
    desktop.waitIdle();
    EXPECT_EQ((std::vector<std::string>{"phoneStateChange 1", "netStateChange 0",
                                        "phoneStateChange 0", "netStateChange 2"}),
              described(recorder));
}

TEST(DesktopHost, AnswersRequestsThroughItsTransport) {
    // HttpDownloadStart is not registered here, so the expected list says nothing about it.
    hosttest::NativeRecorder recorder{natives::kHttpResponse, natives::kHttpDownloadRate,
                                      natives::kHttpDownloadEnd, natives::kHttpDownloadFinal};
    auto transport = std::make_shared<ScriptedTransport>();
    DesktopHost desktop(transport);
    const char* android = host::kAndroidClass;

    // A 404 is still an answer, so the state is 1 and status and body are passed on. State 0 means
    // the transport got no answer; the error text then takes the place of the body.
    transport->response = {true, 404, "not here", ""};
    call(desktop, android, "httpGet", kText3, {"http://s/a?x=1", "tok", "r1"});
    transport->response = {false, 0, "", "Connection refused"};
    call(desktop, android, "httpPost", kText4, {"http://s/p", "k=v", "", "r2"});
    call(desktop, android, "httpDownload", kText3, {"t1", "http://s/f.mp3", "/tmp/t1.mp3"});
    // A failed download yields HttpDownloadFinal with the error, and neither a rate nor
    // HttpDownloadEnd.
    transport->downloadComplete = false;
    transport->downloadError = "HTTP 500";
    call(desktop, android, "httpDownload", kText3, {"t2", "http://s/g.mp3", "/tmp/t2.mp3"});

    // The POST line ends in a space because its token is empty.
    EXPECT_EQ((std::vector<std::string>{"GET http://s/a?x=1 tok", "POST http://s/p k=v ",
                                        "DOWNLOAD http://s/f.mp3 /tmp/t1.mp3",
                                        "DOWNLOAD http://s/g.mp3 /tmp/t2.mp3"}),
              transport->seen);
    // Read without waitIdle, which works because the transport joins its thread before each
    // request returns.
    EXPECT_EQ(
        (std::vector<std::string>{
            "HttpResponse 1 r1 404 not here", "HttpResponse 0 r2 0 Connection refused",
            "HttpDownloadRate t1 100", "HttpDownloadEnd t1", "HttpDownloadFinal t2 HTTP 500"}),
        described(recorder));
    for (const auto& entry : recorder.received()) {
        EXPECT_NE(std::this_thread::get_id(), entry.thread);
    }
}

TEST(DesktopHost, WithoutATransportTheHttpMethodsAreAbsent) {
    DesktopHost desktop;
    // With no transport the method itself is not found. That differs from a transport that cannot
    // connect, where the method is found and HttpResponse reports state 0.
    EXPECT_FALSE(call(desktop, host::kAndroidClass, "httpGet", kText3, {"u", "", "r"}).found);
    EXPECT_FALSE(call(desktop, host::kAndroidClass, "httpPost", kText4, {"u", "", "", "r"}).found);
    EXPECT_FALSE(call(desktop, host::kAndroidClass, "httpDownload", kText3, {"t", "u", "p"}).found);
}

}  // namespace
