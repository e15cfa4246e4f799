#include <gtest/gtest.h>

#include "service/SmsAnswers.h"
#include "service/SmsCodes.h"

namespace {

using namespace std::chrono_literals;

class SmsCodesTest : public ::testing::Test {
protected:
    std::chrono::steady_clock::time_point m_now{};
    service::SmsCodes m_codes{service::SmsCodes::Settings{}, [this] { return m_now; }};
};

TEST_F(SmsCodesTest, ACodeConfirmsItsPhoneOnceForTenMinutes) {
    const std::string code = m_codes.issue("13800138000");
    ASSERT_EQ(6u, code.size());
    EXPECT_FALSE(m_codes.isConfirmed("13800138000"));
    EXPECT_FALSE(m_codes.confirm("13900139000", code));
    // the app sends the phone with its prefix to the service, without it to the kit
    EXPECT_TRUE(m_codes.confirm("13800138000", code));
    EXPECT_TRUE(m_codes.isConfirmed("8613800138000"));
    EXPECT_FALSE(m_codes.confirm("13800138000", code));  // used up
    m_now += 599s;
    EXPECT_TRUE(m_codes.isConfirmed("13800138000"));
    m_now += 1s;
    EXPECT_FALSE(m_codes.isConfirmed("13800138000"));

    m_codes.confirm("13800138000", m_codes.issue("13800138000"));
    m_codes.consume("13800138000");
    EXPECT_FALSE(m_codes.isConfirmed("13800138000"));
}

TEST_F(SmsCodesTest, CodesExpireAndAllowAFewTries) {
    std::string code = m_codes.issue("13800138000");
    m_now += 300s;
    EXPECT_FALSE(m_codes.confirm("13800138000", code));

    code = m_codes.issue("13800138000");
    const std::string wrong = code == "000000" ? "000001" : "000000";
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(m_codes.confirm("13800138000", wrong));
    }
    EXPECT_FALSE(m_codes.confirm("13800138000", code));  // no tries left
    const std::string fresh = m_codes.issue("13800138000");
    EXPECT_TRUE(m_codes.confirm("13800138000", fresh));
}

TEST_F(SmsCodesTest, OnlyAConfirmedPhoneReachesTheEndpointAndOnlySuccessUsesItUp) {
    service::ServiceRequest request;
    request.fields["userMobile"] = "13800138000";
    int calls = 0;
    auto answer = [&](bool ok) {
        return [&calls, ok] {
            ++calls;
            return ok ? service::successAnswer(nullptr)
                      : service::failureAnswer(service::kCodeUserExists, "x");
        };
    };
    service::Answer refused = service::confirmedPhoneAnswer(m_codes, request, answer(true));
    EXPECT_EQ(0, calls);
    EXPECT_NE(std::string::npos, refused.body.find(service::kCodeSmsNotConfirmed));

    m_codes.confirm("13800138000", m_codes.issue("13800138000"));
    service::confirmedPhoneAnswer(m_codes, request, answer(false));
    EXPECT_TRUE(m_codes.isConfirmed("13800138000"));
    service::Answer done = service::confirmedPhoneAnswer(m_codes, request, answer(true));
    EXPECT_EQ(2, calls);
    EXPECT_NE(std::string::npos, done.body.find("\"success\":true"));
    EXPECT_FALSE(m_codes.isConfirmed("13800138000"));
}

}  // namespace
