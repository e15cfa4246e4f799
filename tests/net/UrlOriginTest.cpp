#include <gtest/gtest.h>

#include "net/UrlOrigin.h"

namespace {

TEST(UrlOrigin, SameSchemeHostAndPortOnly) {
    const std::string base = "http://127.0.0.1:8123";
    struct {
        const char* url;
        bool same;
    } cases[] = {
        {"http://127.0.0.1:8123/user/jwt/access.do", true},
        {"http://127.0.0.1:8123", true},
        {"HTTP://127.0.0.1:8123/x?y=1", true},
        {"http://127.0.0.1:8123?x=1", true},
        {"https://127.0.0.1:8123/x", false},
        {"http://127.0.0.1:8124/x", false},
        {"http://127.0.0.1/x", false},
        {"http://localhost:8123/x", false},
        {"http://127.0.0.1:8123@evil.example/x", false},
        {"http://evil.example/?http://127.0.0.1:8123", false},
        {"http://127.0.0.1:8123.evil.example/x", false},
        {"http://127.0.0.1:81230/x", false},
        {"ftp://127.0.0.1:8123/x", false},
        {"/user/jwt/access.do", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.same, net::sameOrigin(c.url, base)) << c.url;
    }
}

TEST(UrlOrigin, DefaultPortsAndCaseOfTheHost) {
    EXPECT_TRUE(net::sameOrigin("https://Service.Example/a", "https://service.example:443"));
    EXPECT_TRUE(net::sameOrigin("http://service.example:80/a", "http://service.example/b"));
    EXPECT_FALSE(net::sameOrigin("http://service.example/a", "https://service.example"));
    EXPECT_TRUE(net::sameOrigin("http://[::1]:9000/a", "http://[::1]:9000"));
    EXPECT_FALSE(net::sameOrigin("http://[::1]:9001/a", "http://[::1]:9000"));
    // a base that is no URL matches nothing
    EXPECT_FALSE(net::sameOrigin("http://service.example/a", "service.example"));
}

}  // namespace
