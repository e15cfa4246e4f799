/*
 * Checks what CurlTransport reports for requests and which ones it refuses to send, against a
 * local service and small servers started here. The tests turn on the split between answered and
 * not answered: a 404 or 500 is an answer, while a refused, cut, late or oversized exchange gives
 * an error text instead. The fixture's post and get hand back the finished response, so the
 * service's records can be read right after. Tests that need a request in flight, or details of
 * the handler call, use the transport directly and collect the result in an Outcome.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>

#include "TransportFixture.h"

namespace {

using desktop::CurlTransport;
using desktophttp::DownloadResult;
using desktophttp::kSignInForm;
using desktophttp::Outcome;
using desktophttp::TransportFixture;
using service::Fault;

// A port nobody listens on: bound, then closed again.
int closedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind lets the system pick a free one; getsockname then tells
    // which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

using CurlRequests = TransportFixture;

TEST_F(CurlRequests, APostIsAnsweredWithTheServicesBody) {
    // post takes a path on the service, while get takes a whole URL, hence the url() around the
    // path in the next test.
    CurlTransport::Response response = post("/user/jwt/access.do", kSignInForm);
    EXPECT_TRUE(response.answered);
    EXPECT_EQ(200, response.status);
    EXPECT_TRUE(response.error.empty());
    EXPECT_NE(std::string::npos, response.body.find("\"success\":true")) << response.body;

    auto records = service().requests();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("POST", records[0].method);
    EXPECT_EQ("13800138000", records[0].fields.at("userMobile"));
}

TEST_F(CurlRequests, AGetKeepsItsQuery) {
    std::string token = signIn();
    CurlTransport::Response response = get(url("/api/card/app/get.do?RFID=101"), token);
    EXPECT_TRUE(response.answered);
    EXPECT_NE(std::string::npos, response.body.find("\"cardId\":\"ABC-01\"")) << response.body;
    // signIn has made a request of its own, so the GET is the last record and not the only one.
    EXPECT_EQ("GET", service().requests().back().method);
}

TEST_F(CurlRequests, EveryStatusTheServerSendsCountsAsAnswered) {
    const std::string path = "/user/jwt/access.do";
    service().setFault(path, Fault::serverError());
    CurlTransport::Response failed = post(path, kSignInForm);
    EXPECT_TRUE(failed.answered);
    EXPECT_EQ(500, failed.status);
    EXPECT_EQ("Internal Server Error", failed.body);
    EXPECT_TRUE(failed.error.empty());

    // This fault takes the place of the one before it on the same path. A page that is not JSON
    // then comes with status 200, and the transport passes it on without judging the body.
    service().setFault(path, Fault::notJson());
    CurlTransport::Response html = post(path, kSignInForm);
    EXPECT_TRUE(html.answered);
    EXPECT_EQ(200, html.status);
    EXPECT_EQ('<', html.body.front());

    CurlTransport::Response missing = post("/no/such.do", "");
    EXPECT_TRUE(missing.answered);
    EXPECT_EQ(404, missing.status);
}

TEST_F(CurlRequests, NoAnswerReachesTheHandlerWithAnError) {
    // None of these gets as far as an HTTP answer: the connection is refused, the scheme is not
    // HTTP, or there is no URL at all. Even a URL that could be turned down at once has to reach
    // the handler exactly once and on another thread, so callers can treat these failures alike.
    struct {
        const char* label;
        std::string url;
    } cases[] = {
        {"refused", "http://127.0.0.1:" + std::to_string(closedPort()) + "/user/jwt/access.do"},
        {"not http", "file:///etc/hostname"},
        {"no URL", ""},
    };
    for (const auto& c : cases) {
        Outcome<CurlTransport::Response> outcome;
        transport().post(c.url, kSignInForm, "",
                         [&](const CurlTransport::Response& r) { outcome.set(r); });
        CurlTransport::Response response = outcome.wait();
        EXPECT_FALSE(response.answered) << c.label;
        EXPECT_FALSE(response.error.empty()) << c.label;
        EXPECT_EQ(0, response.status) << c.label;
        EXPECT_NE(std::this_thread::get_id(), outcome.thread()) << c.label;
        EXPECT_EQ(1, outcome.calls()) << c.label;
    }
}

TEST_F(CurlRequests, AnAnswerCutShortIsNoAnswer) {
    service().setFault("/user/jwt/access.do", Fault::droppedConnection());
    CurlTransport::Response response = post("/user/jwt/access.do", kSignInForm);
    EXPECT_FALSE(response.answered);
    EXPECT_FALSE(response.error.empty());
}

TEST_F(CurlRequests, TheTokenTravelsAsABearerHeader) {
    std::string token = signIn();
    ASSERT_EQ(64u, token.size());

    CurlTransport::Response without = post("/user/auth/logout.do", "");
    EXPECT_NE(std::string::npos, without.body.find("JWT_ERROR_AUTHORIZATION"));
    EXPECT_FALSE(service().requests().back().bearerSent);

    CurlTransport::Response with = post("/user/auth/logout.do", "", token);
    EXPECT_NE(std::string::npos, with.body.find("\"success\":true")) << with.body;
    EXPECT_TRUE(service().requests().back().bearerSent);
    // logged out: the same token is refused now
    EXPECT_NE(std::string::npos,
              post("/user/auth/logout.do", "", token).body.find("JWT_ERROR_AUTHORIZATION"));
}

// A web page may name any URL; one that sends the request on elsewhere gets no token along.
TEST_F(CurlRequests, ARedirectToAnotherHostCarriesNoToken) {
    std::string token = signIn();
    // Written on the redirector's thread and read here after the join.
    std::atomic<bool> tokenCame{false};
    httplib::Server redirector;
    redirector.set_keep_alive_max_count(1);  // the transport keeps no connection to it open
    const std::string elsewhere =
        "http://localhost:" + std::to_string(service().port()) + "/api/card/app/type/list.do";
    redirector.Get("/away", [&](const httplib::Request& request, httplib::Response& response) {
        tokenCame = request.get_header_value("Authorization") == "Bearer " + token;
        response.set_redirect(elsewhere);
    });
    int port = redirector.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread listener([&] { redirector.listen_after_bind(); });
    while (!redirector.is_running()) {
        std::this_thread::yield();
    }

    CurlTransport::Response response =
        get("http://127.0.0.1:" + std::to_string(port) + "/away", token);
    redirector.stop();
    listener.join();
    EXPECT_TRUE(tokenCame.load());
    EXPECT_TRUE(response.answered) << response.error;
    // The count shows that the redirect was followed; the authorization error in the body confirms
    // that the service found no token.
    ASSERT_EQ(1u, service().requestCount("/api/card/app/type/list.do"));
    EXPECT_FALSE(service().requests().back().bearerSent);
    EXPECT_NE(std::string::npos, response.body.find("JWT_ERROR_AUTHORIZATION")) << response.body;
}

// The origin check and the transport must read a URL alike: what libcurl would send to another
// host than the check sees (or what the check cannot read) is not sent, token or not.
TEST_F(CurlRequests, AUrlReadAsAnotherHostIsNotSent) {
    const std::string token = signIn();
    std::atomic<int> reached{0};
    std::atomic<int> tokens{0};
    httplib::Server elsewhere;
    elsewhere.set_keep_alive_max_count(1);
    // Matches whatever path a request ends up with, so one that slips through is counted in any
    // case.
    elsewhere.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        ++reached;
        tokens += request.has_header("Authorization") ? 1 : 0;
        response.set_content("{}", "application/json");
    });
    const int port = elsewhere.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread listener([&] { elsewhere.listen_after_bind(); });
    while (!elsewhere.is_running()) {
        std::this_thread::yield();
    }
    const std::string folder = testsupport::makeTempDir("refused");
    const std::string service = "127.0.0.1:" + std::to_string(this->service().port());
    const std::string other = "127.0.0.1:" + std::to_string(port);
    // Each form can be read as a different host or as none: a backslash before the @, a user part,
    // percent escapes in the address, the short form 127.1, a single slash after the scheme, and
    // no scheme. In the first, a reader that ends the host at the backslash sees the service,
    // while one that takes everything before the @ as user data goes to the other server.
    const std::string refused[] = {
        "http://" + service + "\\@" + other + "/x",
        "http://user:pass@" + other + "/x",
        "http://%31%32%37.0.0.1:" + std::to_string(port) + "/x",
        "http://127.1:" + std::to_string(port) + "/x",
        "http:/" + other + "/x",
        other + "/x",
    };
    for (const std::string& target : refused) {
        CurlTransport::Response response = get(target, token);
        EXPECT_FALSE(response.answered) << target;
        EXPECT_FALSE(response.error.empty()) << target;
        EXPECT_FALSE(download(target, folder + "file.bin").complete) << target;
        EXPECT_TRUE(desktophttp::filesIn(folder).empty()) << target;
    }
    // Checked before the plain request below, which raises the count to 1.
    EXPECT_EQ(0, reached.load());

    // the same host written plainly is reached
    EXPECT_TRUE(get("http://" + other + "/x@elsewhere?next=@elsewhere").answered);
    elsewhere.stop();
    listener.join();
    EXPECT_EQ(1, reached.load());
    EXPECT_EQ(0, tokens.load());
}

TEST_F(CurlRequests, ATokenThatWouldBreakTheHeaderIsNotSent) {
    // The line break would end the Authorization header and start a second one, X-Other. The count
    // below shows that the request is turned down as a whole and does not reach the service with a
    // shortened token.
    CurlTransport::Response response = post("/user/auth/logout.do", "", "abc\r\nX-Other: 1");
    EXPECT_FALSE(response.answered);
    EXPECT_FALSE(response.error.empty());
    EXPECT_EQ(0u, service().requestCount("/user/auth/logout.do"));
}

TEST_F(CurlRequests, ASlowRequestDoesNotHoldUpTheNext) {
    // Holds up one request for ten minutes, far longer than the test should take, so the sign-in
    // can be answered first only if the two run side by side.
    service().setFault("/api/card/app/type/list.do",
                       Fault::delayed(std::chrono::minutes(10)).once());
    Outcome<CurlTransport::Response> slow;
    transport().post(url("/api/card/app/type/list.do"), "", "",
                     [&](const CurlTransport::Response& r) { slow.set(r); });
    EXPECT_TRUE(post("/user/jwt/access.do", kSignInForm).answered);
    EXPECT_FALSE(slow.arrived());
    service().stop();  // ends the delay
    // The handler holds a reference to slow, so it has to have run before slow goes out of scope.
    slow.wait();
}

TEST(CurlTransportLifetime, TheDestructorWaitsForEveryRequestHandedToIt) {
    service::LocalService::Options options;
    options.filesDir = assetgen::kServiceFilesDir;
    options.sampleData = false;
    service::LocalService local(options);
    ASSERT_TRUE(local.start());
    local.setFault("/api/card/app/type/list.do", Fault::delayed(std::chrono::milliseconds(20)));

    std::atomic<int> handled{0};
    {
        CurlTransport::Options transportOptions;
        // With two at a time and 20 ms each, six requests need about three rounds, or 60 ms, so
        // the block ends while some still wait their turn. The destructor has to carry those out
        // and not drop them, or the count stays below 6.
        transportOptions.maxParallelRequests = 2;
        CurlTransport transport(transportOptions);
        for (int i = 0; i < 6; ++i) {
            transport.post(local.baseUrl() + "/api/card/app/type/list.do", "", "",
                           [&](const CurlTransport::Response& r) {
                               EXPECT_TRUE(r.answered);
                               ++handled;
                           });
        }
    }
    EXPECT_EQ(6, handled.load());
    EXPECT_EQ(6u, local.requestCount("/api/card/app/type/list.do"));
}

class ShortTimeout : public TransportFixture {
protected:
    CurlTransport::Options transportOptions() const override {
        CurlTransport::Options options;
        // One second stands against a delay of ten minutes, and 100 bytes against a longer sign-in
        // answer, so each test below runs into one of the two limits.
        options.totalTimeoutSeconds = 1;
        options.maxAnswerBytes = 100;
        return options;
    }
};

TEST_F(ShortTimeout, AnAnswerTooLateIsNoAnswer) {
    service().setFault("/api/card/app/type/list.do", Fault::delayed(std::chrono::minutes(10)));
    CurlTransport::Response response = post("/api/card/app/type/list.do", "");
    EXPECT_FALSE(response.answered);
    EXPECT_FALSE(response.error.empty());
}

TEST_F(ShortTimeout, AnAnswerTooLongIsNoAnswer) {
    CurlTransport::Response response = post("/user/jwt/access.do", kSignInForm);
    EXPECT_FALSE(response.answered);
    // The text names the limit, which tells this failure from a timeout.
    EXPECT_NE(std::string::npos, response.error.find("100 bytes")) << response.error;
}

}  // namespace
