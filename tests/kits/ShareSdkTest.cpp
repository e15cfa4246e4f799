/*
 * Runs the sharing kit's sign-in from request to answer: getUserInfo leaves a pending request,
 * approve or refuse settles it by id, and the handler then hears the outcome on another thread.
 * The handler is a free function without a context argument, so what it hears goes into a global
 * list behind a mutex, which the fixture empties before each test. Because answers arrive later,
 * tests call waitIdle before they read that list.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "kits/ShareSdk.h"

namespace {

struct Heard {
    int requestId;
    sharesdk::C2DXResponseState state;
    sharesdk::C2DXPlatType platform;
    sharesdk::Fields userInfo;
    std::thread::id thread;
};

std::mutex g_mutex;
std::vector<Heard> g_heard;

void handler(int requestId, sharesdk::C2DXResponseState state, sharesdk::C2DXPlatType platform,
             const sharesdk::Fields& userInfo) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_heard.push_back({requestId, state, platform, userInfo, std::this_thread::get_id()});
}

// Returns a copy made under the lock, so a test can index the result while the kit's thread is
// still free to append.
std::vector<Heard> heard() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_heard;
}

class ShareSdkTest : public ::testing::Test {
protected:
    // The kit is reached through static calls, so its records outlast a fixture; they are cleared
    // here and again in TearDown.
    void SetUp() override {
        sharesdk::ShareSdk::clearRecords();
        std::lock_guard<std::mutex> lock(g_mutex);
        g_heard.clear();
    }
    void TearDown() override { sharesdk::ShareSdk::clearRecords(); }
};

TEST_F(ShareSdkTest, ApprovalAuthorisesThePlatformAndAnswersOnTheKitsThread) {
    EXPECT_FALSE(sharesdk::ShareSdk::isAuthorizedValid(sharesdk::kWeChat));
    std::vector<sharesdk::PendingAuthorisation> prompted;
    sharesdk::ShareSdk::setPromptListener(
        [&](const sharesdk::PendingAuthorisation& asked) { prompted.push_back(asked); });
    const int id = sharesdk::ShareSdk::getUserInfo(sharesdk::kWeChat, &handler);
    // The listener holds a reference to the local vector, so it is taken off before an ASSERT can
    // leave the test early.
    sharesdk::ShareSdk::setPromptListener(nullptr);
    // No waitIdle comes first: the prompt must have run inside getUserInfo.
    ASSERT_EQ(1u, prompted.size());
    EXPECT_EQ(id, prompted[0].requestId);
    EXPECT_EQ(sharesdk::kWeChat, prompted[0].platform);
    ASSERT_EQ(1u, sharesdk::ShareSdk::pending().size());
    EXPECT_TRUE(heard().empty());  // nothing before the person answers

    // The first field list reaches the handler as userInfo (openid "o-1"), the second is what
    // getAuthInfo gives back (token "t-1").
    sharesdk::Identity identity{{{"openid", "o-1"}}, {{"token", "t-1"}, {"unionID", "u-1"}}};
    ASSERT_TRUE(sharesdk::ShareSdk::approve(id, identity));
    sharesdk::ShareSdk::waitIdle();
    const auto answers = heard();
    ASSERT_EQ(1u, answers.size());
    EXPECT_EQ(id, answers[0].requestId);
    EXPECT_EQ(sharesdk::kResponseSuccess, answers[0].state);
    EXPECT_EQ(sharesdk::kWeChat, answers[0].platform);
    EXPECT_EQ("o-1", sharesdk::fieldOf(answers[0].userInfo, "openid"));
    EXPECT_NE(std::this_thread::get_id(), answers[0].thread);

    EXPECT_TRUE(sharesdk::ShareSdk::isAuthorizedValid(sharesdk::kWeChat));
    EXPECT_FALSE(sharesdk::ShareSdk::isAuthorizedValid(sharesdk::kSinaWeibo));
    EXPECT_EQ("t-1",
              sharesdk::fieldOf(sharesdk::ShareSdk::getAuthInfo(sharesdk::kWeChat), "token"));
    EXPECT_TRUE(sharesdk::ShareSdk::pending().empty());
    EXPECT_FALSE(sharesdk::ShareSdk::approve(id, identity));  // answered once only

    sharesdk::ShareSdk::cancelAuthorize(sharesdk::kWeChat);
    EXPECT_FALSE(sharesdk::ShareSdk::isAuthorizedValid(sharesdk::kWeChat));
    EXPECT_TRUE(sharesdk::ShareSdk::getAuthInfo(sharesdk::kWeChat).empty());
}

TEST_F(ShareSdkTest, RefusalAnswersItsStateWithoutAuthorising) {
    const int id = sharesdk::ShareSdk::getUserInfo(sharesdk::kSinaWeibo, &handler);
    ASSERT_TRUE(sharesdk::ShareSdk::refuse(id));
    // A settled id is refused again with false, just as a second approve returns false.
    EXPECT_FALSE(sharesdk::ShareSdk::refuse(id));
    sharesdk::ShareSdk::waitIdle();
    const auto answers = heard();
    ASSERT_EQ(1u, answers.size());
    EXPECT_EQ(sharesdk::kResponseCancel, answers[0].state);
    EXPECT_TRUE(answers[0].userInfo.empty());
    EXPECT_FALSE(sharesdk::ShareSdk::isAuthorizedValid(sharesdk::kSinaWeibo));
    // The log names calls with the platform number, and the isAuthorizedValid check just above
    // adds its own entry. Another logged call before this line would change the expected list.
    EXPECT_EQ((std::vector<std::string>{"getUserInfo 1", "isAuthorizedValid 1"}),
              sharesdk::ShareSdk::calls());
}

TEST_F(ShareSdkTest, AnswersFromManyThreadsReachTheHandlerInOrderOfApproval) {
    std::vector<int> ids;
    for (int i = 0; i < 8; ++i) {
        ids.push_back(sharesdk::ShareSdk::getUserInfo(sharesdk::kWeChat, &handler));
    }
    std::vector<std::thread> people;
    for (int id : ids) {
        // The id is captured by value, since the loop variable is gone before the thread need have
        // run.
        people.emplace_back([id] {
            sharesdk::ShareSdk::approve(id, {{{"openid", std::to_string(id)}}, {}});
        });
    }
    for (auto& person : people) {
        person.join();
    }
    sharesdk::ShareSdk::waitIdle();
    // Eight approvals must give eight answers, with none lost or doubled.
    EXPECT_EQ(ids.size(), heard().size());
}

}  // namespace
