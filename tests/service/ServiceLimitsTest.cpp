#include <gtest/gtest.h>

#include <string>

#include "ServiceFixture.h"
#include "service/AccountStore.h"

namespace {

using service::AccountStore;
using servicetest::Reply;
using servicetest::ServiceFixture;

AccountStore::Settings quickSettings(std::chrono::seconds lifetime) {
    AccountStore::Settings settings;
    settings.hashIterations = 1;
    settings.tokenLifetime = lifetime;
    return settings;
}

TEST(ServiceSessions, ExpiredOnesAreLetGo) {
    AccountStore store(quickSettings(std::chrono::seconds(0)));
    AccountStore::Profile profile;
    for (int i = 0; i < 2000; ++i) {
        store.signInExternal("weibo", "w" + std::to_string(i % 7), profile);
    }
    EXPECT_LE(store.sessionCount(), 1u);
}

TEST(ServiceSessions, LiveOnesStayAndExpireOnTime) {
    AccountStore store(quickSettings(std::chrono::hours(1)));
    AccountStore::Profile profile;
    std::vector<std::string> tokens;
    for (int i = 0; i < 300; ++i) {
        tokens.push_back(store.signInExternal("weibo", "w" + std::to_string(i % 7), profile).token);
    }
    EXPECT_EQ(300u, store.sessionCount());
    for (const std::string& token : tokens) {
        ASSERT_TRUE(store.userOfToken(token));
    }
    // a revoked one in the middle changes nothing for the others
    ASSERT_TRUE(store.revoke(tokens[150]));
    EXPECT_TRUE(store.userOfToken(tokens[151]));

    store.expireAllTokens();
    const std::string fresh = store.signInExternal("weibo", "w0", profile).token;
    EXPECT_EQ(1u, store.sessionCount());
    EXPECT_TRUE(store.userOfToken(fresh));
    EXPECT_FALSE(store.userOfToken(tokens[0]));
}

}  // namespace
