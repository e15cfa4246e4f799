/*
 * Checks TestHost, the scripted host that other tests can put in place of a real one. Static calls
 * are recorded and answered from methods that can be replaced or removed; callbacks are fired from
 * the host's own thread into natives, which a NativeRecorder collects. For HTTP, a test first
 * fills in answers, files and planned failures, then sends requests, calls waitIdle and compares
 * what was recorded. Requests and callbacks keep their order, so the tests compare whole
 * sequences.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "NativeRecorder.h"
#include "host/NativeMethods.h"
#include "host/TestHost.h"
#include "support/TestEnvironment.h"

namespace {

using host::TestHost;
namespace natives = host::natives;

// Three strings and no result, which is also the shape of httpDownload, so the download helper
// below uses it too.
constexpr const char* kGet = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
constexpr const char* kPost =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";

// The id of request `i` of the round that fails the `nth`.
std::string requestId(int nth, int i) {
    // requestId(2, 3) gives "n2-3".
    std::string id = "n";
    return id.append(std::to_string(nth)).append("-").append(std::to_string(i));
}

// A file that cannot be opened reads as an empty string, just like an empty one, so absence has to
// be checked separately.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(TestHost, RecordsEveryCallAndLooksTheMethodUpEachTime) {
    TestHost host;
    EXPECT_TRUE(
        host.callStatic(host::kBluePackageClass, "connect", "(Ljava/lang/String;)V", {"dev-1"})
            .found);
    // a signature the host does not declare is a different method
    EXPECT_FALSE(host.callStatic(host::kBluePackageClass, "connect", "()V", {}).found);
    // Removing and restoring the method between calls shows that an earlier successful lookup is
    // not remembered.
    host.removeMethod(host::kBluePackageClass, "connect");
    EXPECT_FALSE(
        host.callStatic(host::kBluePackageClass, "connect", "(Ljava/lang/String;)V", {"dev-2"})
            .found);
    host.setMethod(host::kBluePackageClass, "connect", "(Ljava/lang/String;)V",
                   [](const std::vector<std::string>&) { return host::CallResult{}; });
    EXPECT_TRUE(
        host.callStatic(host::kBluePackageClass, "connect", "(Ljava/lang/String;)V", {"dev-3"})
            .found);

    // Selected by name alone, so the call with the other signature is in the list, as are the
    // calls that found no method.
    const auto calls = host.callsTo("connect");
    ASSERT_EQ(4u, calls.size());
    const bool expectedFound[] = {true, false, false, true};
    // The null marks the call that was made without arguments, and the loop skips the argument
    // check for it.
    const char* expectedArgument[] = {"dev-1", nullptr, "dev-2", "dev-3"};
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(expectedFound[i], calls[i].found) << i;
        EXPECT_EQ(std::this_thread::get_id(), calls[i].thread);
        if (expectedArgument[i]) {
            EXPECT_EQ(std::vector<std::string>{expectedArgument[i]}, calls[i].arguments);
        }
    }
}

TEST(TestHost, AnswersYesNoQuestionsAndUniqueIds) {
    TestHost host;
    // A yes/no method exists from the start and answers false until a test sets it.
    EXPECT_FALSE(host.callStatic(host::kAndroidClass, "whetherSupportNFC", "()Z", {}).boolean);
    host.setBooleanAnswer(host::kAndroidClass, "whetherSupportNFC", true);
    EXPECT_TRUE(host.callStatic(host::kAndroidClass, "whetherSupportNFC", "()Z", {}).boolean);

    std::set<std::string> ids;
    const std::regex uuidShape(
        "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    for (int i = 0; i < 3; ++i) {
        const auto result =
            host.callStatic(host::kAndroidClass, "createUUID", "()Ljava/lang/String;", {});
        EXPECT_TRUE(std::regex_match(result.text, uuidShape)) << result.text;
        ids.insert(result.text);
    }
    EXPECT_EQ(3u, ids.size());
}

TEST(TestHost, FiresCallbacksInOrderFromItsOwnThread) {
    hosttest::NativeRecorder recorder{natives::kScanCard, natives::kNetStateChange};
    TestHost host;
    host.fire(natives::kScanCard, {42});
    host.fire(natives::kNetStateChange, {1});
    host.fire(natives::kScanCard, {43});
    // fire does not wait for delivery, so the recorder may be read only after this.
    host.waitIdle();
    const auto received = recorder.received();
    ASSERT_EQ(3u, received.size());
    EXPECT_EQ((std::vector<std::string>{"scanCard", "netStateChange", "scanCard"}),
              recorder.names());
    EXPECT_EQ(42, received[0].arguments.integer(0));
    EXPECT_EQ(43, received[2].arguments.integer(0));
    for (const auto& entry : received) {
        EXPECT_NE(std::this_thread::get_id(), entry.thread);
        // One thread delivers them all, which is what keeps the order of firing.
        EXPECT_EQ(received[0].thread, entry.thread);
    }
    // fireAndWait hands back the registry's verdict. The text "44" is not taken for the number 44,
    // and recvData has no handler because this recorder does not list it.
    EXPECT_EQ(host::NativeCallResult::Called, host.fireAndWait(natives::kScanCard, {44}));
    EXPECT_EQ(host::NativeCallResult::WrongArguments,
              host.fireAndWait(natives::kScanCard, {std::string("44")}));
    EXPECT_EQ(host::NativeCallResult::NotRegistered, host.fireAndWait(natives::kRecvData, {}));
}

class TestHostHttp : public ::testing::Test {
protected:
    // A fixture member, so it outlives the TestHost each test makes and collects across several
    // hosts in one test.
    hosttest::NativeRecorder m_recorder{natives::kHttpResponse, natives::kHttpDownloadStart,
                                        natives::kHttpDownloadRate, natives::kHttpDownloadEnd,
                                        natives::kHttpDownloadFinal};

    void get(TestHost& host, const std::string& url, const std::string& id) {
        // A failed ASSERT leaves just this helper; the test itself goes on.
        ASSERT_TRUE(host.callStatic(host::kAndroidClass, "httpGet", kGet, {url, "tok", id}).found);
    }
    void post(TestHost& host, const std::string& url, const std::string& body,
              const std::string& id) {
        ASSERT_TRUE(
            host.callStatic(host::kAndroidClass, "httpPost", kPost, {url, body, "tok", id}).found);
    }
    void download(TestHost& host, const std::string& id, const std::string& url,
                  const std::string& path) {
        ASSERT_TRUE(
            host.callStatic(host::kAndroidClass, "httpDownload", kGet, {id, url, path}).found);
    }
    // (state, body) of the response for each request id, in arrival order
    std::vector<std::tuple<std::string, int, std::string>> responses() {
        std::vector<std::tuple<std::string, int, std::string>> all;
        for (const auto& entry : m_recorder.received()) {
            // The other natives recorded here have different arguments, so they must be passed
            // over before the reads by position. In an HttpResponse, 0 is the state, 1 the request
            // id and 3 the body.
            if (entry.name == "HttpResponse") {
                all.emplace_back(entry.arguments.text(1), entry.arguments.integer(0),
                                 entry.arguments.text(3));
            }
        }
        return all;
    }
};

TEST_F(TestHostHttp, AnswersRequestsFromItsTable) {
    TestHost host;
    host.answerRequest("http://s/a?x=1", {true, "get answer"});
    // An answer without a body serves any body sent to that url, but the one with a matching body
    // goes first: RFID=42 gets "card 42" and RFID=7 falls back to "any body".
    host.answerRequest("http://s/p", {true, "any body"});
    host.answerRequest("http://s/p", "RFID=42", {true, "card 42"});
    host.answerRequest("http://s/down", {false, "refused"});
    host.answerRequestsWith(
        [](const TestHost::Request& request) -> std::optional<TestHost::HttpAnswer> {
            if (request.url == "http://s/dynamic") {
                return TestHost::HttpAnswer{true, request.method + " " + request.body};
            }
            // No value means this function has no answer. For a url that nothing else answers
            // either, the host reports state 0 and names the url.
            return std::nullopt;
        });

    get(host, "http://s/a?x=1", "r1");
    post(host, "http://s/p", "RFID=42", "r2");
    post(host, "http://s/p", "RFID=7", "r3");
    get(host, "http://s/down", "r4");
    post(host, "http://s/dynamic", "k=v", "r5");
    get(host, "http://s/unknown", "r6");
    host.waitIdle();

    EXPECT_EQ((std::vector<std::tuple<std::string, int, std::string>>{
                  {"r1", 1, "get answer"},
                  {"r2", 1, "card 42"},
                  {"r3", 1, "any body"},
                  {"r4", 0, "refused"},
                  {"r5", 1, "POST k=v"},
                  {"r6", 0, "no answer for http://s/unknown"},
              }),
              responses());
    const auto sent = host.requests();
    ASSERT_EQ(6u, sent.size());
    // Index 1 is r2, the first POST; the requests are kept in the order they were sent.
    EXPECT_EQ("POST", sent[1].method);
    EXPECT_EQ("RFID=42", sent[1].body);
    EXPECT_EQ("tok", sent[1].token);
    for (const auto& entry : m_recorder.received()) {
        EXPECT_NE(std::this_thread::get_id(), entry.thread);
    }
}

TEST_F(TestHostHttp, FailsTheNthRequestOnly) {
    for (int nth = 1; nth <= 3; ++nth) {
        // A new host for each round starts the request count again at 1, while the recorder keeps
        // the responses of all three rounds.
        TestHost host;
        host.answerRequest("http://s/a", {true, "ok"});
        // The planned failure wins over the table, which has an "ok" for this url. Requests before
        // and after it are answered as usual.
        host.failRequest(nth, "timed out");
        for (int i = 1; i <= 3; ++i) {
            get(host, "http://s/a", requestId(nth, i));
        }
        // Has to come before the host goes out of scope, so that this round's three responses are
        // in.
        host.waitIdle();
    }
    const auto all = responses();
    ASSERT_EQ(9u, all.size());
    for (int nth = 1; nth <= 3; ++nth) {
        for (int i = 1; i <= 3; ++i) {
            // Three responses a round, both counters from 1: round 2, request 3 is at (2 - 1) * 3
            // + 3 - 1 = 5.
            const auto& [id, state, body] = all[static_cast<size_t>((nth - 1) * 3 + i - 1)];
            EXPECT_EQ(requestId(nth, i), id);
            EXPECT_EQ(i == nth ? 0 : 1, state) << id;
            EXPECT_EQ(i == nth ? "timed out" : "ok", body) << id;
        }
    }
}

TEST_F(TestHostHttp, HeldRepliesWaitAndCanBeReleasedInAnyOrder) {
    TestHost host;
    host.answerRequest("http://s/a", {true, "A"});
    host.answerRequest("http://s/b", {true, "B"});
    host.holdReplies(true);
    get(host, "http://s/a", "first");
    get(host, "http://s/b", "second");
    // Held replies do not keep the host busy. This returns with both still held, which is what
    // makes the empty list below meaningful.
    host.waitIdle();
    EXPECT_TRUE(responses().empty());
    EXPECT_EQ(2u, host.heldReplies());

    // The index counts from 0 among the held replies, so 1 is the second request and it overtakes
    // the first.
    host.releaseReply(1);
    host.waitIdle();
    ASSERT_EQ(1u, responses().size());
    EXPECT_EQ("second", std::get<0>(responses()[0]));
    // Releases what is left, here the first reply alone.
    host.releaseReplies();
    host.waitIdle();
    ASSERT_EQ(2u, responses().size());
    EXPECT_EQ("first", std::get<0>(responses()[1]));
    EXPECT_EQ(0u, host.heldReplies());
}

TEST_F(TestHostHttp, ServesDownloadsWholeAndFailsTheRest) {
    const std::string dir = testsupport::makeTempDir("downloads");
    TestHost host;
    host.serveFile("http://s/cover.png", "PNG bytes");
    host.serveFile("http://s/second.png", "more");
    // Counts download requests from 1, and the missing file of t2 counts as well, so this hits t3
    // although its file is served.
    host.failDownload(3, "connection reset");

    download(host, "t1", "http://s/cover.png", dir + "/t1.png");
    download(host, "t2", "http://s/missing.png", dir + "/t2.png");
    download(host, "t3", "http://s/second.png", dir + "/t3.png");
    host.waitIdle();

    EXPECT_EQ("PNG bytes", readFile(dir + "/t1.png"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/t2.png"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/t3.png"));
    // No partial file may be left beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(dir + "/t1.png.part"));

    const auto received = m_recorder.received();
    std::vector<std::string> sequence;
    for (const auto& entry : received) {
        // The download natives have the task id as their first argument, unlike HttpResponse,
        // where it comes second.
        sequence.push_back(entry.name + ":" + entry.arguments.text(0));
    }
    // A good download gives a start, two rates and an end. The two failures go straight to
    // HttpDownloadFinal, with no start before it.
    EXPECT_EQ((std::vector<std::string>{"HttpDownloadStart:t1", "HttpDownloadRate:t1",
                                        "HttpDownloadRate:t1", "HttpDownloadEnd:t1",
                                        "HttpDownloadFinal:t2", "HttpDownloadFinal:t3"}),
              sequence);
    // "PNG bytes" is 9 bytes long, and the start reports that size. Index 2 is the second rate, at
    // 100 percent; 4 and 5 are the failures with their reasons.
    EXPECT_EQ(9, received[0].arguments.integer(1));
    EXPECT_FLOAT_EQ(100.0f, received[2].arguments.real(1));
    EXPECT_EQ("no file at http://s/missing.png", received[4].arguments.text(1));
    EXPECT_EQ("connection reset", received[5].arguments.text(1));
    // Failed downloads are listed too.
    EXPECT_EQ(3u, host.downloads().size());
}

TEST_F(TestHostHttp, ADownloadThatCannotBeWrittenFails) {
    TestHost host;
    host.serveFile("http://s/a.mp3", "bytes");
    // The folder does not exist, so the file cannot be created even though the url is served. The
    // failure comes before any start or rate is reported.
    download(host, "t1", "http://s/a.mp3", "/nonexistent-folder/t1.mp3");
    host.waitIdle();
    EXPECT_EQ((std::vector<std::string>{"HttpDownloadFinal"}), m_recorder.names());
}

}  // namespace
