/*
 * Follows a phone number from the code sent to it to the request that code allows. issue() makes a
 * code for a phone and a template, confirm() trades the right code for a confirmation, and
 * confirmedPhoneAnswer() spends that confirmation on running an endpoint. The tests pin down how
 * long each stage lasts, how many tries a code has, and when a confirmation is used up, given back
 * or refused. Time is a member that the tests move by hand, so no test waits.
 */
#include <gtest/gtest.h>

#include "service/SmsAnswers.h"
#include "service/SmsCodes.h"

namespace {

using namespace std::chrono_literals;
using service::kPasswordResetTemplate;
using service::kRegistrationTemplate;

class SmsCodesTest : public ::testing::Test {
protected:
    // The clock given to m_codes reads this member, so it is declared first and is initialised
    // before m_codes is built.
    std::chrono::steady_clock::time_point m_now{};
    service::SmsCodes m_codes{service::SmsCodes::Settings{}, [this] { return m_now; }};
};

TEST_F(SmsCodesTest, ACodeConfirmsItsPhoneOnceForTenMinutes) {
    const std::string code = m_codes.issue("13800138000", kRegistrationTemplate);
    ASSERT_EQ(6u, code.size());
    // Sending a code confirms nothing by itself.
    EXPECT_FALSE(m_codes.isConfirmed("13800138000", kRegistrationTemplate));
    EXPECT_FALSE(m_codes.confirm("13900139000", code));
    // the app sends the phone with its prefix to the service, without it to the kit
    EXPECT_TRUE(m_codes.confirm("13800138000", code));
    EXPECT_TRUE(m_codes.isConfirmed("8613800138000", kRegistrationTemplate));
    EXPECT_FALSE(m_codes.confirm("13800138000", code));  // used up
    // The confirmation was made at second 0. It holds at 599 and is gone at exactly 600, so the
    // end of the range is excluded.
    m_now += 599s;
    EXPECT_TRUE(m_codes.isConfirmed("13800138000", kRegistrationTemplate));
    m_now += 1s;
    EXPECT_FALSE(m_codes.isConfirmed("13800138000", kRegistrationTemplate));

    m_codes.confirm("13800138000", m_codes.issue("13800138000", kRegistrationTemplate));
    // Ends a fresh confirmation at once, with no time passing.
    m_codes.consume("13800138000");
    EXPECT_FALSE(m_codes.isConfirmed("13800138000", kRegistrationTemplate));
}

TEST_F(SmsCodesTest, CodesExpireAndAllowAFewTries) {
    std::string code = m_codes.issue("13800138000", kRegistrationTemplate);
    // The right code is already refused at exactly 300 seconds; a code lives half as long as the
    // confirmation it gives.
    m_now += 300s;
    EXPECT_FALSE(m_codes.confirm("13800138000", code));

    code = m_codes.issue("13800138000", kRegistrationTemplate);
    // Picks a guess that is sure to be wrong, even when the code happens to be 000000.
    const std::string wrong = code == "000000" ? "000001" : "000000";
    // Five wrong tries use the code up, so the sixth fails although it is right. A newly issued
    // code starts with tries of its own.
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(m_codes.confirm("13800138000", wrong));
    }
    EXPECT_FALSE(m_codes.confirm("13800138000", code));  // no tries left
    const std::string fresh = m_codes.issue("13800138000", kRegistrationTemplate);
    EXPECT_TRUE(m_codes.confirm("13800138000", fresh));
}

TEST_F(SmsCodesTest, OnlyAConfirmedPhoneReachesTheEndpointAndOnlySuccessUsesItUp) {
    service::ServiceRequest request;
    request.fields["userMobile"] = "13800138000";
    int calls = 0;
    auto answer = [&](bool ok) {
        // ok is captured by value because the returned function outlives this call; calls is
        // shared so that runs can be counted.
        return [&calls, ok] {
            ++calls;
            return ok ? service::successAnswer(nullptr)
                      : service::failureAnswer(service::kCodeUserExists, "x");
        };
    };
    service::Answer refused =
        service::confirmedPhoneAnswer(m_codes, kRegistrationTemplate, request, answer(true));
    // Without a confirmation the endpoint must not run at all, not merely have its answer
    // replaced.
    EXPECT_EQ(0, calls);
    EXPECT_NE(std::string::npos, refused.body.find(service::kCodeSmsNotConfirmed));

    m_codes.confirm("13800138000", m_codes.issue("13800138000", kRegistrationTemplate));
    // The endpoint runs and fails, so the confirmation stays for another attempt. The next call
    // succeeds and uses it up, which makes two runs.
    service::confirmedPhoneAnswer(m_codes, kRegistrationTemplate, request, answer(false));
    EXPECT_TRUE(m_codes.isConfirmed("13800138000", kRegistrationTemplate));
    service::Answer done =
        service::confirmedPhoneAnswer(m_codes, kRegistrationTemplate, request, answer(true));
    EXPECT_EQ(2, calls);
    EXPECT_NE(std::string::npos, done.body.find("\"success\":true"));
    EXPECT_FALSE(m_codes.isConfirmed("13800138000", kRegistrationTemplate));
}

TEST_F(SmsCodesTest, AConfirmationCountsOnlyForItsOwnTemplate) {
    service::ServiceRequest request;
    request.fields["userMobile"] = "13800138000";
    // Both templates are tried against themselves and each other; runs is true just where they
    // match.
    struct Case {
        const char* sentWith;
        const char* askedFor;
        bool runs;
    } cases[] = {
        {kRegistrationTemplate, kRegistrationTemplate, true},
        {kRegistrationTemplate, kPasswordResetTemplate, false},
        {kPasswordResetTemplate, kPasswordResetTemplate, true},
        {kPasswordResetTemplate, kRegistrationTemplate, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(m_codes.confirm("13800138000", m_codes.issue("13800138000", c.sentWith)));
        EXPECT_EQ(c.runs, m_codes.isConfirmed("13800138000", c.askedFor));
        bool ran = false;
        service::confirmedPhoneAnswer(m_codes, c.askedFor, request, [&] {
            ran = true;
            return service::successAnswer(nullptr);
        });
        EXPECT_EQ(c.runs, ran) << c.sentWith << " asked for " << c.askedFor;
        // refused for the other template, it is still there for its own
        EXPECT_EQ(!c.runs, m_codes.isConfirmed("13800138000", c.sentWith));
        // Clears what a refused case leaves behind, so the next one starts without a confirmation.
        m_codes.consume("13800138000");
    }
    // a code sent for registration, then one for a reset: the phone's confirmation is the
    // reset's alone
    const std::string first = m_codes.issue("13800138000", kRegistrationTemplate);
    ASSERT_TRUE(
        m_codes.confirm("13800138000", m_codes.issue("13800138000", kPasswordResetTemplate)));
    // The newer code has replaced this one for the phone, although the two were sent with
    // different templates.
    EXPECT_FALSE(m_codes.confirm("13800138000", first));
    EXPECT_FALSE(m_codes.isConfirmed("13800138000", kRegistrationTemplate));
}

TEST_F(SmsCodesTest, ASecondRequestWhileTheFirstRunsFindsTheConfirmationTaken) {
    service::ServiceRequest request;
    request.fields["userMobile"] = "13800138000";
    ASSERT_TRUE(
        m_codes.confirm("13800138000", m_codes.issue("13800138000", kPasswordResetTemplate)));
    // the second request arrives while the first one's endpoint runs
    std::string inner;
    int runs = 0;
    service::Answer outer =
        service::confirmedPhoneAnswer(m_codes, kPasswordResetTemplate, request, [&] {
            ++runs;
            // The nested call plays the second request on the same thread. It is refused only if
            // the confirmation is taken before the endpoint runs; taken afterwards, runs would be
            // 2. A plain mutex held across the endpoint would also block here.
            inner = service::confirmedPhoneAnswer(m_codes, kPasswordResetTemplate, request, [&] {
                        ++runs;
                        return service::successAnswer(nullptr);
                    }).body;
            return service::successAnswer(nullptr);
        });
    EXPECT_EQ(1, runs);
    EXPECT_NE(std::string::npos, outer.body.find("\"success\":true"));
    EXPECT_NE(std::string::npos, inner.find(service::kCodeSmsNotConfirmed));
    EXPECT_FALSE(m_codes.isConfirmed("13800138000", kPasswordResetTemplate));

    // one that fails gives the confirmation back; one confirmed while a use runs is new
    ASSERT_TRUE(
        m_codes.confirm("13800138000", m_codes.issue("13800138000", kPasswordResetTemplate)));
    service::confirmedPhoneAnswer(m_codes, kPasswordResetTemplate, request, [&] {
        return service::failureAnswer(service::kCodeUserNotFound, "x");
    });
    EXPECT_TRUE(m_codes.isConfirmed("13800138000", kPasswordResetTemplate));
    // The first confirmation is taken when the endpoint starts, and the endpoint earns a second.
    // Success must drop the one that was taken and leave the new one.
    service::confirmedPhoneAnswer(m_codes, kPasswordResetTemplate, request, [&] {
        EXPECT_TRUE(
            m_codes.confirm("13800138000", m_codes.issue("13800138000", kPasswordResetTemplate)));
        return service::successAnswer(nullptr);
    });
    EXPECT_TRUE(m_codes.isConfirmed("13800138000", kPasswordResetTemplate));
}

}  // namespace
