/*
 * Checks how ServiceCatalogue copes with answers from the web service that it cannot parse. A
 * TestHost stands in for the network and gives one prepared body to requests, so sign-in and card
 * loading can be run against any answer.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "ServiceCatalogue.h"
#include "host/Host.h"
#include "host/TestHost.h"
#include "net/Http.h"
#include "net/WorkerThreads.h"
#include "store/DataTableCard.h"
#include "support/FreshTables.h"

namespace {

constexpr const char* kBase = "http://service.test:8080";

class ServiceCatalogueTest : public testing::Test {
protected:
    void SetUp() override {
        m_host = std::make_shared<host::TestHost>();
        host::installHost(m_host);
        ASSERT_TRUE((testsupport::freshTables<DataTableCard>()));
        Http::token.set("");
        Http::setServiceBaseUrl(kBase);
        Http::registerHostCallbacks();
    }
    void TearDown() override {
        // Pending host and worker work is waited for while the host is still installed. The token
        // is static state of Http, so it is emptied to keep a sign-in from reaching the next test.
        m_host->waitIdle();
        net::WorkerThreads::waitUntilIdle();
        host::installHost(nullptr);
        Http::token.set("");
    }

    std::shared_ptr<host::TestHost> m_host;
};

// Nested deeper than a recursive parse survives: the answer is no JSON, and the program says so.
TEST_F(ServiceCatalogueTest, ADeeplyNestedAnswerIsNoJson) {
    // 300000 opening brackets that are never closed. The second body hides the same nesting in the
    // token field of an answer that begins normally.
    const std::string deep(300000, '[');
    const std::string deepData = R"({"success":true,"data":{"token":)" + deep;
    for (const std::string& body : {deep, deepData}) {
        m_host->setDefaultAnswer({true, body});
        std::string message;
        EXPECT_FALSE(ServiceCatalogue::signIn("13800138000", "pass", message));
        EXPECT_EQ("the answer is not JSON", message);
        EXPECT_EQ("", Http::token.get());
        std::map<std::string, int> cards;
        EXPECT_FALSE(ServiceCatalogue::loadCards(cards, message));
        EXPECT_NE(std::string::npos, message.find("the answer is not JSON")) << message;
    }

    // A well-formed answer afterwards must still sign in, so the refusals have left nothing broken
    // behind.
    m_host->setDefaultAnswer({true, R"({"success":true,"data":{"token":"t-1"}})"});
    std::string message;
    EXPECT_TRUE(ServiceCatalogue::signIn("13800138000", "pass", message)) << message;
    EXPECT_EQ("t-1", Http::token.get());
}

}  // namespace
