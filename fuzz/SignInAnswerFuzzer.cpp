// The web service's answer to a sign-in, read as the login completion reads it for each
// way of signing in, and the head picture's address taken from what it names.
#include <string>

#include "FuzzHarness.h"
#include "account/SignInAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body = FuzzHarness::text(data, size);
    for (DataUserInfo::LoginType type :
         {DataUserInfo::Phone, DataUserInfo::WeChat, DataUserInfo::SinaWeibo}) {
        const SignInAnswer answer = SignInAnswer::parse(body, type);
        if (answer.outcome == SignInAnswer::Outcome::SignedIn) {
            headImageUrl(answer.headImg, "http://service.test:8080");
            headImageUrl(answer.headImg, "");
        }
    }
    headImageUrl(body, "http://service.test:8080");
    return 0;
}
