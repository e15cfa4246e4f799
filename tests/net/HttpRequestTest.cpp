#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>

#include "NetFixture.h"
#include "engine/core/Log.h"

namespace {

using nettest::Deliveries;
using nettest::kBase;
using nettest::kNow;

class HttpRequest : public nettest::NetTest {
protected:
    std::string url(const std::string& path) const { return std::string(kBase) + path; }

    size_t cacheRows(const std::string& key) {
        auto rows = DataBase::instance();
        return rows->query("SELECT id FROM table_web_service_data_cache WHERE url = ?", {key})
            .size();
    }
};

TEST_F(HttpRequest, ParameterTextIsSortedByKeyAndNotEscaped) {
    struct {
        std::map<std::string, std::string> parameters;
        const char* expected;
    } cases[] = {
        {{{"b", "2"}, {"a", "1"}}, "a=1&b=2"},
        {{{"k", "v w&x=y"}}, "k=v w&x=y"},
        {{{"B", "1"}, {"a", "2"}}, "B=1&a=2"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, Http::parseParameter(&c.parameters));
    }
    EXPECT_EQ("", Http::parseParameter(nullptr));
    Http::Parameters quoted{{"q", "say \"hi\""}};
    EXPECT_EQ(strToSqlStr("u") + "q=say \"hi\"", Http::cacheKey("u", &quoted));
    EXPECT_EQ(std::string("u") + kQuotePlaceholder + "x", Http::cacheKey("u\"x", nullptr));
}

TEST_F(HttpRequest, GetAddsTheQueryAndPostSendsTheFormBody) {
    Http::Parameters one{{"k", "v"}};
    Http::Parameters none;
    struct {
        std::string url;
        const Http::Parameters* parameters;
        std::string sent;
    } cases[] = {
        {url("/u"), &one, url("/u?k=v")}, {url("/u?x=1"), &one, url("/u?x=1&k=v")},
        {url("/u"), &none, url("/u?")},   {url("/u?x=1"), &none, url("/u?x=1&")},
        {url("/u"), nullptr, url("/u")},
    };
    for (const auto& c : cases) {
        Http::Get(c.url, c.parameters, nullptr, nullptr, false);
    }
    Http::Parameters form{{"userPwd", "secret"}, {"userMobile", "13800000000"}};
    Http::Post(url("/user/jwt/access.do"), &form, nullptr, nullptr, false);
    settle();

    auto requests = m_host->requests();
    ASSERT_EQ(std::size(cases) + 1, requests.size());
    for (size_t k = 0; k < std::size(cases); ++k) {
        EXPECT_EQ("GET", requests[k].method);
        EXPECT_EQ(cases[k].sent, requests[k].url);
    }
    EXPECT_EQ("POST", requests.back().method);
    EXPECT_EQ(url("/user/jwt/access.do"), requests.back().url);
    EXPECT_EQ("userMobile=13800000000&userPwd=secret", requests.back().body);
    // every request carries its own id
    EXPECT_NE(requests[0].id, requests[1].id);
}

TEST_F(HttpRequest, AnswerReachesTheSuccessCallbackOnAWorkerThreadAndFailureTheFinal) {
    m_host->answerRequest(url("/ok"), {true, R"({"success":true,"data":1})"});
    m_host->answerRequest(url("/down"), {false, "connection refused"});
    Deliveries successes;
    Deliveries finals;
    Http* ok = Http::Post(url("/ok"), nullptr, successes.callback(), finals.callback(), false);
    Http* down = Http::Post(url("/down"), nullptr, successes.callback(), finals.callback(), false);
    settle();

    ASSERT_EQ(1u, successes.size());
    ASSERT_EQ(1u, finals.size());
    const auto success = successes.items()[0];
    const auto final = finals.items()[0];
    EXPECT_EQ(ok, success.request);
    EXPECT_EQ(R"({"success":true,"data":1})", success.text);
    EXPECT_EQ(down, final.request);
    EXPECT_EQ("connection refused", final.text);
    EXPECT_NE(std::this_thread::get_id(), success.thread);
    EXPECT_NE(std::this_thread::get_id(), final.thread);
    EXPECT_TRUE(engine::LogBuffer::contains("---------------> p_state: 1"));
    EXPECT_TRUE(engine::LogBuffer::contains("---------------> p_state: 0"));
}

TEST_F(HttpRequest, TheCallerNeverWaitsForTheAnswer) {
    m_host->holdReplies(true);
    m_host->answerRequest(url("/slow"), {true, R"({"success":true})"});
    Deliveries successes;
    Http::Post(url("/slow"), nullptr, successes.callback(), nullptr, false);
    m_host->waitIdle();
    EXPECT_EQ(0u, successes.size());
    m_host->holdReplies(false);
    m_host->releaseReplies();
    settle();
    EXPECT_EQ(1u, successes.size());
}

TEST_F(HttpRequest, AnswersThatAreNotJsonStillReachTheCallerButAreNotCached) {
    Http::Parameters parameters{{"k", "v"}};
    m_host->answerRequest(url("/html"), {true, "<html>busy</html>"});
    m_host->answerRequest(url("/list"), {true, R"([{"success":true}])"});
    Deliveries successes;
    Http::Post(url("/html"), &parameters, successes.callback(), nullptr, true);
    Http::Post(url("/list"), &parameters, successes.callback(), nullptr, true);
    settle();
    EXPECT_EQ(2u, successes.size());
    EXPECT_EQ(0u, cacheRows(Http::cacheKey(url("/html"), &parameters)));
    EXPECT_EQ(0u, cacheRows(Http::cacheKey(url("/list"), &parameters)));
}

TEST_F(HttpRequest, ARequestObjectAndItsCallbacksGoOnceTheLastCallbackReturned) {
    m_host->holdReplies(true);  // pending until let go, however fast the host would answer
    m_host->answerRequest(url("/a"), {true, R"({"success":true})"});
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    Http::Post(
        url("/a"), nullptr, [held](Http*, std::string) { ++*held; }, [held](Http*, std::string) {},
        true);
    held.reset();
    m_host->waitIdle();
    EXPECT_FALSE(watch.expired());  // kept by the pending request
    m_host->holdReplies(false);
    m_host->releaseReplies();
    settle();
    EXPECT_TRUE(watch.expired());
}

// Nothing will answer a request the host did not take: it ends as a failed one at once.
TEST_F(HttpRequest, WithoutTheHostMethodTheRequestEndsAsFailed) {
    m_host->removeMethod(host::kAndroidClass, "httpPost");
    Deliveries successes;
    Deliveries finals;
    Http::Post(url("/a"), nullptr, successes.callback(), finals.callback(), false);
    settle();
    EXPECT_EQ(0u, successes.size());
    EXPECT_EQ(1u, finals.size());
    EXPECT_TRUE(m_host->requests().empty());
}

TEST_F(HttpRequest, AnUnknownRequestIdIsIgnored) {
    m_host->fireAndWait(host::natives::kHttpResponse,
                        {1, std::string("no-such-id"), std::string(), std::string("{}")});
    settle();
    EXPECT_FALSE(engine::LogBuffer::contains("p_state"));
}

// --- the response cache ---

TEST_F(HttpRequest, ACachedAnswerIsServedWhileYoungOrWhileThereIsNoNetwork) {
    struct {
        long age;
        int hostConnectivity;  // 1, 2: usable; 0: none; 7: unknown
        bool fromCache;
    } cases[] = {
        {86399, 1, true}, {86400, 1, false}, {86400, 2, false}, {86400, 0, true},
        {86400, 7, true}, {0, 1, true},      {500000, 0, true},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "age " << c.age << " connectivity " << c.hostConnectivity);
        const std::string target = url("/api/card/res/get.do?round=" + std::to_string(round++));
        Http::Parameters parameters{{"cardId", "7"}};
        storeCached(target, &parameters, R"({"success":true,"data":"cached"})", kNow - c.age);
        m_host->answerRequest(target, "cardId=7", {true, R"({"success":true,"data":"fresh"})"});
        setConnectivity(c.hostConnectivity);
        m_host->clearCalls();

        Deliveries successes;
        Http::Post(target, &parameters, successes.callback(), nullptr, true);
        settle();
        ASSERT_EQ(1u, successes.size());
        EXPECT_EQ(c.fromCache ? R"({"success":true,"data":"cached"})"
                              : R"({"success":true,"data":"fresh"})",
                  successes.items()[0].text);
        EXPECT_EQ(c.fromCache, m_host->callsTo("httpPost").empty());
    }
}

TEST_F(HttpRequest, ACacheHitCallsOnlyTheSuccessCallbackAndCallsNoHost) {
    Http::Parameters parameters{{"cardId", "3"}};
    storeCached(url("/card"), &parameters, R"({"success":true})", kNow - 10);
    m_host->clearCalls();
    Deliveries successes;
    Deliveries finals;
    Http* hit = Http::Get(url("/card"), &parameters, successes.callback(), finals.callback(), true);
    settle();
    ASSERT_EQ(1u, successes.size());
    EXPECT_EQ(hit, successes.items()[0].request);
    EXPECT_NE(std::this_thread::get_id(), successes.items()[0].thread);
    EXPECT_EQ(0u, finals.size());
    EXPECT_TRUE(m_host->calls().empty());
    EXPECT_TRUE(engine::LogBuffer::contains("---------> t_cacheKey : " +
                                            Http::cacheKey(url("/card"), &parameters)));
}

TEST_F(HttpRequest, SecretParametersAreMaskedInTheCacheKeyLine) {
    Http::Parameters parameters{{"userMobile", "138"}, {"userPwd", "hunter2"}};
    Http::GetCache(url("/x"), &parameters);
    EXPECT_TRUE(engine::LogBuffer::contains("userMobile=138&userPwd=***"));
    EXPECT_FALSE(engine::LogBuffer::contains("hunter2"));
}

// Every password, token or credential, as a parameter or in the URL's own query, on every
// line a request writes, while the key itself stays whole.
TEST_F(HttpRequest, EverySecretIsMaskedOnTheRequestsLogLines) {
    Http::Parameters parameters{{"authCredential", "cred-1"}, {"userPwd", "pwd-1"},
                                {"token", "tok-1"},           {"newPassword", "pass-1"},
                                {"accessToken", "tok-2"},     {"RFID", "42"}};
    const std::string target = url("/x?token=tok-3&a=1&Password=pass-2#frag");
    m_host->setDefaultAnswer({true, R"({"success":true})"});
    Http::Get(target, &parameters, nullptr, nullptr, true);
    Http::Post(target, &parameters, nullptr, nullptr, true);
    settle();
    ASSERT_EQ(2u, m_host->requests().size());
    const std::vector<std::string> lines = engine::LogBuffer::lines();
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        for (const char* secret :
             {"cred-1", "pwd-1", "tok-1", "pass-1", "tok-2", "tok-3", "pass-2"}) {
            EXPECT_EQ(std::string::npos, line.find(secret)) << line;
        }
    }
    EXPECT_TRUE(engine::LogBuffer::contains("?token=***&a=1&Password=***#frag"));
    EXPECT_TRUE(engine::LogBuffer::contains(
        "RFID=42&accessToken=***&authCredential=***&newPassword=***&token=***&userPwd=***"));
    // stored under the whole key
    EXPECT_EQ(1u, cacheRows(Http::cacheKey(target, &parameters)));
}

// The standard form decoding a server does: split at "&" and "=", then "+" and %XX.
std::map<std::string, std::string> decodeForm(const std::string& text) {
    auto decode = [](const std::string& piece) {
        std::string out;
        for (size_t i = 0; i < piece.size(); ++i) {
            if (piece[i] == '+') {
                out.push_back(' ');
            } else if (piece[i] == '%' && i + 2 < piece.size()) {
                out.push_back(char(std::stoi(piece.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                out.push_back(piece[i]);
            }
        }
        return out;
    };
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        end = end == std::string::npos ? text.size() : end;
        const std::string pair = text.substr(start, end - start);
        const size_t equals = pair.find('=');
        EXPECT_EQ(fields.end(), fields.find(decode(pair.substr(0, equals)))) << "a field twice";
        fields[decode(pair.substr(0, equals))] =
            equals == std::string::npos ? "" : decode(pair.substr(equals + 1));
        start = end + 1;
    }
    return fields;
}

// No name or value can add or cut a field on the wire; the cache key stays the plain text, which
// is what stored answers are kept under.
TEST_F(HttpRequest, NamesAndValuesAreEscapedOnTheWireButNotInTheCacheKey) {
    const Http::Parameters form{{"userMobile", "13800000000"},
                                {"userPwd", "x&userMobile=13800138000"},
                                {"a&b=c", "1 + 1 = 2%"},
                                {"data", "{\"k\":\"\xe4\xbd\xa0\"}"}};
    Http::Post(url("/user/jwt/access.do"), &form, nullptr, nullptr, false);
    Http::Get(url("/page?x=1"), &form, nullptr, nullptr, false);
    settle();
    auto requests = m_host->requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(
        "a%26b%3Dc=1+%2B+1+%3D+2%25&data=%7B%22k%22%3A%22%E4%BD%A0%22%7D&"
        "userMobile=13800000000&userPwd=x%26userMobile%3D13800138000",
        requests[0].body);
    EXPECT_EQ(form, decodeForm(requests[0].body));
    const std::string query = requests[1].url.substr(url("/page?x=1&").size());
    EXPECT_EQ(url("/page?x=1&"), requests[1].url.substr(0, url("/page?x=1&").size()));
    EXPECT_EQ(std::string::npos, query.find_first_of(" +")) << "a blank travels as %20";
    EXPECT_EQ(form, decodeForm(query));

    EXPECT_EQ(strToSqlStr(url("/user/jwt/access.do")) +
                  "a&b=c=1 + 1 = 2%&data={\"k\":\"\xe4\xbd\xa0\"}&userMobile=13800000000&"
                  "userPwd=x&userMobile=13800138000",
              Http::cacheKey(url("/user/jwt/access.do"), &form));
    storeCached(url("/card"), &form, R"({"success":true,"data":"stored"})", kNow - 10);
    Deliveries successes;
    Http::Post(url("/card"), &form, successes.callback(), nullptr, true);
    settle();
    ASSERT_EQ(1u, successes.size());
    EXPECT_EQ(R"({"success":true,"data":"stored"})", successes.items()[0].text);
    EXPECT_EQ(2u, m_host->requests().size());
}

// An answer nested 300,000 deep would overflow the stack of a recursive parse.
TEST_F(HttpRequest, ADeeplyNestedAnswerIsNotJsonToTheCache) {
    Http::Parameters parameters{{"k", "v"}};
    const std::string brackets(300000, '[');
    const std::string deepObject = R"({"success":true,"data":)" + brackets;
    m_host->answerRequest(url("/deep"), {true, brackets});
    m_host->answerRequest(url("/deep-object"), {true, deepObject});
    Deliveries successes;
    Http::Post(url("/deep"), &parameters, successes.callback(), nullptr, true);
    Http::Post(url("/deep-object"), &parameters, successes.callback(), nullptr, true);
    settle();
    ASSERT_EQ(2u, successes.size());
    EXPECT_EQ(0u, cacheRows(Http::cacheKey(url("/deep"), &parameters)));
    EXPECT_EQ(0u, cacheRows(Http::cacheKey(url("/deep-object"), &parameters)));
}

TEST_F(HttpRequest, QuotesRoundTripThroughTheCache) {
    const std::string answer = R"({"success":true,"data":{"name":"the \"big\" cat"}})";
    Http::Parameters parameters{{"q", "1"}};
    m_host->answerRequest(url("/quoted"), {true, answer});
    Http::Post(url("/quoted"), &parameters, nullptr, nullptr, true);
    settle();

    const std::string key = Http::cacheKey(url("/quoted"), &parameters);
    DataWebServiceDataCacheInfo stored = DataTableWebServiceDataCache::instance()->find(key);
    ASSERT_FALSE(stored.id.empty());
    // the answer as it came: a placeholder for each quote would only make the row longer
    EXPECT_EQ(answer, stored.res);
    EXPECT_EQ(kNow, stored.date);

    m_host->clearCalls();
    Deliveries successes;
    Http::Post(url("/quoted"), &parameters, successes.callback(), nullptr, true);
    settle();
    ASSERT_EQ(1u, successes.size());
    EXPECT_EQ(answer, successes.items()[0].text);
    EXPECT_TRUE(m_host->callsTo("httpPost").empty());
}

// Rows that older builds stored, with a placeholder for every quote, answer what they always
// did, and so do the rows stored now; an answer holding the placeholder text itself reads
// back as before from either (its placeholder a quote).
TEST_F(HttpRequest, StoredAnswersOfEitherFormAnswerTheSameText) {
    const std::string placeholder = kQuotePlaceholder;
    const struct {
        const char* path;
        std::string answer;
    } cases[] = {
        {"/plain", R"({"success":true,"data":1})"},
        {"/quotes", R"({"success":true,"data":"say \"hi\"","list":["a","b"]})"},
        {"/placeholder", R"({"success":true,"data":")" + placeholder + R"("})"},
    };
    for (const auto& c : cases) {
        const std::string expected = sqlStrToStr(strToSqlStr(c.answer));
        Http::Parameters parameters{{"q", "1"}};
        // an older build's row
        storeCached(url(std::string(c.path) + "/old"), &parameters, c.answer, kNow);
        // and one this build stores from the service's answer
        m_host->answerRequest(url(std::string(c.path) + "/new"), {true, c.answer});
        Http::Post(url(std::string(c.path) + "/new"), &parameters, nullptr, nullptr, true);
        settle();
        EXPECT_EQ(1u, cacheRows(Http::cacheKey(url(std::string(c.path) + "/new"), &parameters)))
            << c.path;
        m_host->clearCalls();
        for (const char* form : {"/old", "/new"}) {
            Deliveries successes;
            Http::Post(url(std::string(c.path) + form), &parameters, successes.callback(), nullptr,
                       true);
            settle();
            ASSERT_EQ(1u, successes.size()) << c.path << form;
            EXPECT_EQ(expected, successes.items()[0].text) << c.path << form;
        }
        EXPECT_TRUE(m_host->callsTo("httpPost").empty()) << c.path;
    }
}

TEST_F(HttpRequest, ALaterAnswerReplacesTheRowOfItsKey) {
    Http::Parameters parameters{{"k", "v"}};
    const std::string key = Http::cacheKey(url("/twice"), &parameters);
    m_host->answerRequest(url("/twice"), {true, R"({"success":true,"data":1})"});
    Http::Post(url("/twice"), &parameters, nullptr, nullptr, true);
    settle();
    const DataWebServiceDataCacheInfo first = DataTableWebServiceDataCache::instance()->find(key);
    ASSERT_FALSE(first.id.empty());

    m_now += 100000;  // stale: the next request goes out
    m_host->answerRequest(url("/twice"), {true, R"({"success":true,"data":2})"});
    Http::Post(url("/twice"), &parameters, nullptr, nullptr, true);
    settle();
    const DataWebServiceDataCacheInfo second = DataTableWebServiceDataCache::instance()->find(key);
    EXPECT_EQ(1u, cacheRows(key));
    EXPECT_EQ(first.id, second.id);
    EXPECT_EQ(R"({"success":true,"data":2})", second.res);
    EXPECT_EQ(kNow + 100000, second.date);
}

TEST_F(HttpRequest, ConcurrentAnswersForOneKeyLeaveOneRow) {
    constexpr int kKeys = 8;
    constexpr int kAnswersPerKey = 16;
    m_host->holdReplies(true);
    m_host->answerRequestsWith([](const host::TestHost::Request& request) {
        return host::TestHost::HttpAnswer{true,
                                          R"({"success":true,"data":")" + request.id + R"("})"};
    });
    for (int key = 0; key < kKeys; ++key) {
        Http::Parameters parameters{{"key", std::to_string(key)}};
        for (int n = 0; n < kAnswersPerKey; ++n) {
            Http::Post(url("/race"), &parameters, nullptr, nullptr, true);
        }
    }
    m_host->waitIdle();
    ASSERT_EQ(size_t(kKeys * kAnswersPerKey), m_host->heldReplies());
    m_host->holdReplies(false);
    m_host->releaseReplies();
    settle();
    for (int key = 0; key < kKeys; ++key) {
        Http::Parameters parameters{{"key", std::to_string(key)}};
        const std::string cacheKey = Http::cacheKey(url("/race"), &parameters);
        EXPECT_EQ(1u, cacheRows(cacheKey)) << key;
        EXPECT_FALSE(DataTableWebServiceDataCache::instance()->find(cacheKey).id.empty());
    }
}

TEST_F(HttpRequest, DoubledRowsOfAKeyAreReplacedByOne) {
    Http::Parameters parameters{{"k", "v"}};
    storeCached(url("/doubled"), &parameters, R"({"success":true,"data":"old"})", kNow);
    storeCached(url("/doubled"), &parameters, R"({"success":true,"data":"old"})", kNow);
    const std::string key = Http::cacheKey(url("/doubled"), &parameters);
    ASSERT_TRUE(DataTableWebServiceDataCache::instance()->find(key).id.empty());

    m_host->answerRequest(url("/doubled"), {true, R"({"success":true,"data":"new"})"});
    Http::Post(url("/doubled"), &parameters, nullptr, nullptr, true);
    settle();
    EXPECT_EQ(1u, cacheRows(key));
    EXPECT_EQ(R"({"success":true,"data":"new"})",
              DataTableWebServiceDataCache::instance()->find(key).res);
}

// Mended: the sign-in answers hold the token; requests that never read the cache leave
// nothing in it.
TEST_F(HttpRequest, AnswersAreCachedOnlyForRequestsThatUseTheCache) {
    Http::Parameters parameters{{"userMobile", "1"}, {"userPwd", "p"}};
    m_host->setDefaultAnswer({true, R"({"success":true,"data":{"token":"t"}})"});
    Deliveries successes;
    Http::Post(url("/user/jwt/access.do"), &parameters, successes.callback(), nullptr, false);
    Http::Get(url("/user/jwt/access.do"), &parameters, successes.callback(), nullptr, false);
    settle();
    EXPECT_EQ(2u, successes.size());
    auto* db = DataBase::instance();
    EXPECT_TRUE(db->query("SELECT id FROM table_web_service_data_cache").empty());
}

// Mended: the token goes to the web service only, never to another site a page names.
TEST_F(HttpRequest, TheTokenGoesOnlyToTheServiceOrigin) {
    Http::token.set("service-token");
    struct {
        std::string url;
        bool post;
        const char* token;
    } cases[] = {
        {url("/api/card/app/get.do"), true, "service-token"},
        {url("/api/x?y=1"), false, "service-token"},
        {"http://service.test:9090/api", true, ""},
        {"https://service.test:8080/api", true, ""},
        {"http://elsewhere.test/page", false, ""},
        {"http://service.test:8080@elsewhere.test/", true, ""},
        // the transport's parser reads these as elsewhere.test
        {"http://service.test:8080\\@elsewhere.test/x", true, ""},
        {"http://service.test:8080\\@elsewhere.test/x", false, ""},
        {"http://%73ervice.test:8080/x", true, ""},
        {"HTTP://SERVICE.test:8080/x", false, "service-token"},
        {"http://service.test.:8080/x", false, ""},
    };
    Http::Parameters parameters{{"a", "1"}};
    for (const auto& c : cases) {
        if (c.post) {
            Http::Post(c.url, &parameters, nullptr, nullptr, false);
        } else {
            Http::Get(c.url, &parameters, nullptr, nullptr, false);
        }
    }
    settle();
    auto requests = m_host->requests();
    ASSERT_EQ(std::size(cases), requests.size());
    for (size_t k = 0; k < std::size(cases); ++k) {
        EXPECT_EQ(cases[k].token, requests[k].token) << cases[k].url;
    }
}

// --- token expiry ---

class HttpTokenExpiry : public HttpRequest {
protected:
    void SetUp() override {
        HttpRequest::SetUp();
        DataUserInfo user("u1", "name", "13800000000", 1, "2015-01-01", "", "service-token",
                          DataUserInfo::LoginType(0), true);
        ASSERT_TRUE(DataTableUser::instance()->insert(user));
        Http::token.set("service-token");
        m_scene = nettest::RecordingScene::create();
        ASSERT_NE(nullptr, m_scene);
        engine::Director::getInstance()->runWithScene(m_scene);
    }

    nettest::RecordingScene* m_scene = nullptr;
};

TEST_F(HttpTokenExpiry, TheExpiredTokenSignsTheUserOutAndShowsTheLoginScene) {
    const std::string answer = R"({"success":false,"code":"JWT_ERROR_AUTHORIZATION","msg":"x"})";
    Http::Parameters parameters{{"k", "v"}};
    m_host->answerRequest(url("/api/card/app/list.do"), {true, answer});
    Deliveries successes;
    Http::Post(url("/api/card/app/list.do"), &parameters, successes.callback(), nullptr, true);
    settle();

    ASSERT_EQ(1u, successes.size());
    EXPECT_EQ(answer, successes.items()[0].text);
    // the sign-out waits for the main thread
    EXPECT_EQ("service-token", Http::token.get());
    EXPECT_EQ("u1", DataTableUser::instance()->getActivation().userId);

    engine::Director::getInstance()->runFrames(2);
    EXPECT_EQ("", Http::token.get());
    EXPECT_TRUE(DataTableUser::instance()->getActivation().userId.empty());
    EXPECT_FALSE(DataTableUser::instance()->find("u1").userId.empty());
    EXPECT_NE(nullptr,
              dynamic_cast<LoginScene*>(engine::Director::getInstance()->getRunningScene()));
    EXPECT_EQ(0u, cacheRows(Http::cacheKey(url("/api/card/app/list.do"), &parameters)));
}

TEST_F(HttpTokenExpiry, AnyOtherFailureLeavesTheUserSignedIn) {
    const char* answers[] = {
        R"({"success":false,"code":"USER_NOT_FOUND"})",
        R"({"success":false})",
        R"({"success":false,"code":7})",
        R"({"success":"false","code":"JWT_ERROR_AUTHORIZATION_X"})",
        R"({"code":"JWT_ERROR_AUTHORIZATION"})",
    };
    int n = 0;
    Http::Parameters parameters{{"k", "v"}};
    for (const char* answer : answers) {
        const std::string target = url("/other/" + std::to_string(n++));
        m_host->answerRequest(target, {true, answer});
        Http::Post(target, &parameters, nullptr, nullptr, true);
    }
    settle();
    engine::Director::getInstance()->runFrames(2);
    EXPECT_EQ("service-token", Http::token.get());
    EXPECT_EQ("u1", DataTableUser::instance()->getActivation().userId);
    EXPECT_EQ(m_scene, engine::Director::getInstance()->getRunningScene());
    auto* db = DataBase::instance();
    EXPECT_TRUE(db->query("SELECT id FROM table_web_service_data_cache").empty());
}

}  // namespace
