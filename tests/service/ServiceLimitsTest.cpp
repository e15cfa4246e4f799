/*
 * Holds the local service to its limits: how long sessions are kept, how large a body may be,
 * which methods and JSON texts are taken, and what is written down about a request. The session
 * tests drive an AccountStore directly. The others send HTTP requests through the ServiceFixture
 * client and compare the answer with what the service recorded in requests() or passed to its log
 * callback. The record matters most where a refused upload may end without an answer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ServiceFixture.h"
#include "service/AccountStore.h"
#include "service/RequestLog.h"

namespace {

using service::AccountStore;
using servicetest::Reply;
using servicetest::ServiceFixture;

// The lifetime is what the session tests vary. Hashing is cut to one round, as they sign in
// through signInExternal() and give no password.
AccountStore::Settings quickSettings(std::chrono::seconds lifetime) {
    AccountStore::Settings settings;
    settings.hashIterations = 1;
    settings.tokenLifetime = lifetime;
    return settings;
}

TEST(ServiceSessions, ExpiredOnesAreLetGo) {
    // With a lifetime of zero a session is over as soon as it is made, so each sign-in finds the
    // earlier ones expired.
    AccountStore store(quickSettings(std::chrono::seconds(0)));
    AccountStore::Profile profile;
    for (int i = 0; i < 2000; ++i) {
        store.signInExternal("weibo", std::string("w").append(std::to_string(i % 7)), profile);
    }
    // 2000 sign-ins by seven users, w0 to w6, may leave one session: the last, since no later
    // sign-in came to clear it away.
    EXPECT_LE(store.sessionCount(), 1u);
}

TEST(ServiceSessions, LiveOnesStayAndExpireOnTime) {
    AccountStore store(quickSettings(std::chrono::hours(1)));
    AccountStore::Profile profile;
    std::vector<std::string> tokens;
    for (int i = 0; i < 300; ++i) {
        const std::string user = std::string("w").append(std::to_string(i % 7));
        tokens.push_back(store.signInExternal("weibo", user, profile).token);
    }
    // Seven users share these 300 sessions, so a new sign-in must not end the same user's earlier
    // ones.
    EXPECT_EQ(300u, store.sessionCount());
    for (const std::string& token : tokens) {
        ASSERT_TRUE(store.userOfToken(token));
    }
    // a revoked one in the middle changes nothing for the others
    ASSERT_TRUE(store.revoke(tokens[150]));
    EXPECT_TRUE(store.userOfToken(tokens[151]));

    // Ends the 299 sessions left after the revoke. The count is read after one more sign-in and
    // must be 1, so the ended ones are gone and not merely refused.
    store.expireAllTokens();
    const std::string fresh = store.signInExternal("weibo", "w0", profile).token;
    EXPECT_EQ(1u, store.sessionCount());
    EXPECT_TRUE(store.userOfToken(fresh));
    EXPECT_FALSE(store.userOfToken(tokens[0]));
}

using ServiceLimits = ServiceFixture;

// 1,048,576 bytes. It has to equal the service's own limit, because the cases below sit exactly on
// it and one byte past it.
constexpr std::size_t kCap = 1 << 20;

// A chunked POST of `size` bytes of `fill`, ending in `tail`.
httplib::Result postChunked(httplib::Client& client, const std::string& path,
                            const std::string& type, std::size_t size, const std::string& tail) {
    // Without a length httplib sends the body chunked and calls the provider again, with a growing
    // offset, until done() is called. The tail must not be longer than size, since the padding is
    // an unsigned difference.
    return client.Post(
        path.c_str(),
        [size, tail](std::size_t offset, httplib::DataSink& sink) {
            static const std::string block(64 * 1024, 'a');
            const std::size_t padding = size - tail.size();
            if (offset < padding) {
                // The minimum makes the offset land exactly on the padding's end. For kCap and the
                // 45-byte sign-in tail the padding is 1,048,531 bytes: 15 full blocks and one of
                // 65,491. Returning the result of write() stops the upload when the connection is
                // gone.
                return sink.write(block.data(), std::min(block.size(), padding - offset));
            }
            if (!tail.empty()) {
                sink.write(tail.data(), tail.size());
            }
            sink.done();
            return true;
        },
        type.c_str());
}

TEST_F(ServiceLimits, EveryBodyIsCappedHoweverItComes) {
    const std::string path = "/user/jwt/access.do";
    // The credentials come last, so the sign-in can succeed only when the body was read to its
    // final byte. The leading '&' separates them from the run of 'a', which becomes a field name
    // of its own.
    const std::string signInTail = std::string("&userMobile=") + servicetest::kDemoMobile +
                                   "&userPwd=" + servicetest::kPassword;
    struct {
        const char* how;
        std::size_t size;
        std::string type;
        bool chunked;
        int status;
    } cases[] = {
        {"chunked, within the cap", kCap, "application/x-www-form-urlencoded", true, 200},
        {"chunked, past the cap", kCap + 1, "application/x-www-form-urlencoded", true, 413},
        {"chunked, another type", 4 * kCap, "text/plain", true, 413},
        {"with its length, past the cap", kCap + 1, "text/plain", false, 413},
        {"with its length, within the cap", kCap, "application/x-www-form-urlencoded", false, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case then finds its own request as the one record, at index 0.
        service().clearRequests();
        httplib::Result result =
            c.chunked ? postChunked(client(), path, c.type, c.size, signInTail)
                      : client().Post(path.c_str(),
                                      std::string(c.size - signInTail.size(), 'a') + signInTail,
                                      c.type.c_str());
        // the service may close before it has all of a refused body: then no answer comes
        if (result || c.status == 200) {
            ASSERT_TRUE(result);
            EXPECT_EQ(c.status, result->status);
        }
        // Checked whether or not an answer reached the client, so a refusal that closed the
        // connection early is still proven to be a 413.
        const auto records = service().requests();
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ(c.status, records[0].status);
        if (c.status == 200) {
            // the sign-in read its fields from the whole body
            EXPECT_EQ(servicetest::kDemoMobile, records[0].fields.at("userMobile"));
        } else {
            EXPECT_TRUE(records[0].fields.empty());
        }
    }
}

TEST_F(ServiceLimits, MethodsWithoutAnEndpointReadNoBody) {
    for (const char* method : {"PUT", "PATCH", "DELETE"}) {
        SCOPED_TRACE(method);
        httplib::Request request;
        request.method = method;
        // POST is served on this path, so the 405 is owed to the method and not to an unknown
        // path.
        request.path = "/user/jwt/access.do";
        request.set_header("Content-Type", "text/plain");
        request.content_provider_ = nullptr;
        request.body = std::string(64 * 1024, 'a');
        httplib::Result result = client().send(request);
        ASSERT_TRUE(result);
        EXPECT_EQ(405, result->status);
    }
}

TEST_F(ServiceLimits, DataTooDeepOrHoldingANulIsNoJson) {
    const std::string valid = R"({"userID": "w1", "token": "t"})";
    // Arrays 100 deep pass and 200 deep are refused although well formed, so depth alone decides
    // there. The 300,000 open brackets would exhaust the stack of a parser that recurses without a
    // bound. In the last case the text before the NUL is valid, so a parser stopping at the NUL
    // would wrongly take it.
    struct {
        std::string data;
        bool accepted;
    } cases[] = {
        {valid, true},
        {R"({"userID": "w1", "token": "t", "extra": )" + std::string(100, '[') +
             std::string(100, ']') + "}",
         true},
        {R"({"userID": "w1", "token": "t", "extra": )" + std::string(200, '[') +
             std::string(200, ']') + "}",
         false},
        {std::string(300000, '['), false},
        {valid + std::string(1, '\0') + "trailing", false},
    };
    for (const auto& c : cases) {
        // Cut short so that a failure does not print 300,000 brackets.
        SCOPED_TRACE(c.data.substr(0, 40));
        for (const char* path : {"/user/auth/weibo/access.do", "/user/auth/weixin/access.do"}) {
            Reply reply = post(path, {{"userType", "GAME_USER"}, {"data", c.data}});
            ASSERT_EQ(200, reply.status) << path;
            // Accepted data must sign in at the weibo path; at the weixin path it is just required
            // to be answered. Refused data must give PARAM_ERROR at both, still with status 200,
            // as the error is told in the body.
            if (c.accepted && std::string(path).find("weibo") != std::string::npos) {
                EXPECT_TRUE(reply.success()) << reply.body;
            } else if (!c.accepted) {
                EXPECT_EQ("PARAM_ERROR", reply.code()) << path;
            }
        }
    }
}

TEST_F(ServiceLimits, TheRequestLogKeepsNamesSizesAndMaskedValues) {
    // Half of kCap, so the request is large but not refused for its size.
    const std::string big(512 * 1024, 'b');
    const std::string data = R"({"userID": "w1", "token": "platform-secret", "userName": "Li"})";
    post("/user/auth/weibo/access.do", {{"userType", "GAME_USER"},
                                        {"data", data},
                                        {"userPwd", "p1"},
                                        {"authCredential", "p2"},
                                        {"token", "t1"},
                                        {"newPassword", "p3"},
                                        {"accessToken", "t2"},
                                        {"note", big}});
    auto records = service().requests();
    ASSERT_EQ(1u, records.size());
    // Refers into records, which is assigned anew further down; do not use it after that.
    const auto& fields = records[0].fields;
    for (const char* secret :
         {"userPwd", "authCredential", "token", "newPassword", "accessToken"}) {
        EXPECT_EQ("***", fields.at(secret)) << secret;
    }
    EXPECT_EQ("GAME_USER", fields.at("userType"));
    // a JSON text keeps what it says, but not its secrets
    EXPECT_EQ(R"({"userID":"w1","token":"***","userName":"Li"})", fields.at("data"));
    EXPECT_EQ(big.substr(0, service::RequestLog::kKeptValueBytes), fields.at("note"));
    EXPECT_EQ(big.size(), records[0].fieldSizes.at("note"));
    // Sizes are those of the values as sent: "p1" counts 2, where the mask would count 3.
    EXPECT_EQ(2u, records[0].fieldSizes.at("userPwd"));

    // many fields: the first kept, all counted
    std::multimap<std::string, std::string> many;
    for (int i = 0; i < 40; ++i) {
        many.emplace(std::string("f").append(std::to_string(100 + i)), std::string(300, 'x'));
    }
    // its name is cut to what is kept, its value masked all the same
    many.emplace(std::string(100, 'a') + "Password", "p4");
    post("/user/jwt/access.do", many);
    records = service().requests();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(41u, records[1].fieldCount);
    EXPECT_EQ(service::RequestLog::kKeptFields, records[1].fields.size());
    // The kept name is nothing but 'a', so the masking has to be decided on the full name, before
    // the cut.
    EXPECT_EQ("***", records[1].fields.at(std::string(service::RequestLog::kKeptNameBytes, 'a')));
    std::size_t kept = 0;
    for (const auto& [name, value] : records[1].fields) {
        EXPECT_LE(name.size(), service::RequestLog::kKeptNameBytes);
        kept += name.size() + value.size();
    }
    EXPECT_LE(kept, service::RequestLog::kKeptFields * (service::RequestLog::kKeptNameBytes +
                                                        service::RequestLog::kKeptValueBytes));
}

TEST_F(ServiceLimits, TheLogLinesCarryNoParameterAndBreakNoLine) {
    std::mutex mutex;
    std::vector<std::string> lines;
    auto serviceOptions = options();
    serviceOptions.log = [&](const std::string& line) {
        // The service may call this from a thread of its own, hence the lock.
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    };
    startService(serviceOptions);
    post("/user/jwt/access.do?token=query-secret",
         {{"userMobile", servicetest::kDemoMobile}, {"userPwd", "body-secret"}});
    get("/api/card/app/get.do?RFID=101&token=query-secret");
    // a terminal's escapes, say (line breaks never reach a handler)
    get("/x%1B%5B2J%08y");
    // Stopped while the mutex and the vector, which the callback holds by reference, still exist;
    // the fixture's service outlives them. The lock is taken afterwards, so that stopping cannot
    // wait for a callback that waits for the lock.
    service().stop();
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(3u, lines.size());
    // The wrong password still gives 200, because a failed sign-in is reported in the body. The
    // query is left out of the line.
    EXPECT_EQ("POST /user/jwt/access.do 200", lines[0]);
    EXPECT_EQ("GET /api/card/app/get.do 200", lines[1]);
    // Decoded, the path holds an escape and a backspace. Each becomes '?', while the printable
    // "[2J" between them stays.
    EXPECT_EQ("GET /x?[2J?y 404", lines[2]);
    for (const std::string& line : lines) {
        EXPECT_EQ(std::string::npos, line.find("secret")) << line;
    }
}

}  // namespace
