/*
 * Runs the SMS kit against providers made for the tests and checks which handler hears each
 * answer, on which thread and for how long. Requests go to the installed provider on the kit's
 * thread, and its true or false becomes onComplete or onError on the handler. Provider and handler
 * are set through static calls, so the fixture installs both before each test and takes them away
 * after it. Tests wait with waitIdle, or with a gate where they must act in the middle of an
 * answer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "kits/SmsSdk.h"
#include "support/GatedSms.h"

namespace {

// Sends "123456" to every phone and takes that code only.
class FixedCodeProvider : public smssdk::SmsProvider {
public:
    // The phone number goes into the result text, so a test can tell which request an answer
    // belongs to.
    bool sendCode(const std::string& phone, const std::string&, const std::string&,
                  std::string& result) override {
        result = "sent to " + phone;
        return true;
    }
    bool verifyCode(const std::string&, const std::string&, const std::string& code,
                    std::string& result) override {
        result = code == "123456" ? "ok" : "wrong code";
        return code == "123456";
    }
};

// Stores each answer with the thread that brought it. The kit's thread appends while the test's
// thread reads, so both go through the mutex.
class RecordingHandler : public smssdk::SMSSDKHandler {
public:
    struct Answer {
        bool complete;
        smssdk::SMSSDKActionType action;
        std::string result;
        std::thread::id thread;
    };
    void onComplete(smssdk::SMSSDKActionType action, const std::string& result) override {
        add({true, action, result, std::this_thread::get_id()});
    }
    void onError(smssdk::SMSSDKActionType action, const std::string& result) override {
        add({false, action, result, std::this_thread::get_id()});
    }
    std::vector<Answer> answers() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_answers;
    }

private:
    void add(Answer answer) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers.push_back(std::move(answer));
    }
    // Mutable so that the const answers() can lock it.
    mutable std::mutex m_mutex;
    std::vector<Answer> m_answers;
};

class SmsSdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        smssdk::SmsSdk::clearRecords();
        smssdk::SmsSdk::setProvider(std::make_shared<FixedCodeProvider>());
        smssdk::SmsSdk::setHandler(&m_handler);
    }
    void TearDown() override {
        // The kit was given a raw pointer to a fixture member, so it has to let go of it before
        // the fixture is destroyed.
        smssdk::SmsSdk::removeHandler(&m_handler);
        smssdk::SmsSdk::setProvider(nullptr);
        smssdk::SmsSdk::clearRecords();
    }
    RecordingHandler m_handler;
};

TEST_F(SmsSdkTest, CodeRequestsAndCommitsAnswerTheHandlerOnTheKitsThread) {
    smssdk::SmsSdk::getCode(0, "13800138000", "86", "10084985");
    smssdk::SmsSdk::commitCode("13800138000", "86", "654321");
    smssdk::SmsSdk::commitCode("13800138000", "86", "123456");
    smssdk::SmsSdk::waitIdle();
    const auto answers = m_handler.answers();
    // Answers are expected in request order: the code request, then "654321", which the provider
    // rejects through onError, then "123456", which it accepts through onComplete.
    ASSERT_EQ(3u, answers.size());
    EXPECT_TRUE(answers[0].complete);
    EXPECT_EQ(smssdk::kGetVerificationCode, answers[0].action);
    EXPECT_EQ("sent to 13800138000", answers[0].result);
    EXPECT_FALSE(answers[1].complete);
    EXPECT_EQ(smssdk::kCommitVerificationCode, answers[1].action);
    EXPECT_TRUE(answers[2].complete);
    EXPECT_EQ(smssdk::kCommitVerificationCode, answers[2].action);
    for (const auto& answer : answers) {
        EXPECT_NE(std::this_thread::get_id(), answer.thread);
    }
    const auto requests = smssdk::SmsSdk::requests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ("10084985", requests[0].templateCode);
    EXPECT_EQ("86", requests[0].zone);
    EXPECT_EQ("123456", requests[2].code);
}

TEST_F(SmsSdkTest, WithoutAProviderEveryRequestFails) {
    // Takes away the provider that SetUp installed. The request must still be answered, through
    // onError, and not be dropped silently.
    smssdk::SmsSdk::setProvider(nullptr);
    smssdk::SmsSdk::getCode(0, "13800138000", "86", "10084985");
    smssdk::SmsSdk::waitIdle();
    const auto answers = m_handler.answers();
    ASSERT_EQ(1u, answers.size());
    EXPECT_FALSE(answers[0].complete);
}

// A handler that is going away waits for an answer running on it, and hears nothing after.
class SlowHandler : public smssdk::SMSSDKHandler {
public:
    // Reports that it was entered, then blocks the kit's thread until the test sets release. The
    // wait gives up the mutex meanwhile, so the test can take it, and the call is counted only
    // once it has been let go.
    void onComplete(smssdk::SMSSDKActionType, const std::string&) override {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return release; });
        ++calls;
    }
    void onError(smssdk::SMSSDKActionType, const std::string&) override { ++calls; }

    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool release = false;
    std::atomic<int> calls{0};
};

TEST_F(SmsSdkTest, RemovingTheHandlerWaitsForTheAnswerRunningOnIt) {
    SlowHandler slow;
    smssdk::SmsSdk::setHandler(&slow);
    smssdk::SmsSdk::getCode(0, "13800138000", "86", "10084985");
    {
        std::unique_lock<std::mutex> lock(slow.mutex);
        // The predicate makes this work even when the handler was entered before the test began to
        // wait.
        slow.changed.wait(lock, [&] { return slow.entered; });
    }
    std::atomic<bool> removed{false};
    std::thread remover([&] {
        smssdk::SmsSdk::removeHandler(&slow);
        removed = true;
    });
    // Only gives the remover a chance to run. The check below holds whether or not it has started,
    // because the handler is still blocked and removal may not finish before it returns.
    std::this_thread::yield();
    EXPECT_FALSE(removed.load());
    {
        std::lock_guard<std::mutex> lock(slow.mutex);
        slow.release = true;
    }
    slow.changed.notify_all();
    remover.join();
    EXPECT_TRUE(removed.load());
    // This request comes after the removal, so the count must stay at the one call that was
    // already running.
    smssdk::SmsSdk::getCode(0, "13800138000", "86", "10084985");
    smssdk::SmsSdk::waitIdle();
    EXPECT_EQ(1, slow.calls.load());
}

TEST_F(SmsSdkTest, AnAnswerGoesOnlyToTheHandlerThatMadeTheRequest) {
    auto gated = std::make_shared<testsupport::GatedSms>();
    smssdk::SmsSdk::setProvider(gated);
    smssdk::SmsSdk::commitCode("13800138000", "86", "123456");
    // Waits until the first check is inside the provider, so that the change of handler below is
    // sure to fall in the middle of it.
    gated->awaitEntered(1);
    RecordingHandler later;
    smssdk::SmsSdk::setHandler(&later);  // a new scene while the first one's check runs
    smssdk::SmsSdk::commitCode("13900139000", "86", "123456");
    gated->open();
    smssdk::SmsSdk::waitIdle();
    EXPECT_TRUE(m_handler.answers().empty());  // no longer the handler
    ASSERT_EQ(1u, later.answers().size());     // its own request only
    EXPECT_TRUE(later.answers()[0].complete);
    // The handler is a local object, so it is removed before it goes out of scope.
    smssdk::SmsSdk::removeHandler(&later);
}

}  // namespace
