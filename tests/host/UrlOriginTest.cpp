#include <gtest/gtest.h>

#include "host/UrlOrigin.h"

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
        EXPECT_EQ(c.same, host::sameOrigin(c.url, base)) << c.url;
    }
}

TEST(UrlOrigin, DefaultPortsAndCaseOfTheHost) {
    EXPECT_TRUE(host::sameOrigin("https://Service.Example/a", "https://service.example:443"));
    EXPECT_TRUE(host::sameOrigin("http://service.example:80/a", "http://service.example/b"));
    EXPECT_FALSE(host::sameOrigin("http://service.example/a", "https://service.example"));
    EXPECT_TRUE(host::sameOrigin("http://[::1]:9000/a", "http://[::1]:9000"));
    EXPECT_FALSE(host::sameOrigin("http://[::1]:9001/a", "http://[::1]:9000"));
    // a base that is no URL matches nothing
    EXPECT_FALSE(host::sameOrigin("http://service.example/a", "service.example"));
}

// What libcurl (and browsers) read differently from a naive split is refused outright: such a
// URL is never the service's, and the transport does not send it at all.
TEST(UrlOrigin, WhatParsersReadDifferentlyIsRefused) {
    struct {
        const char* url;
        const char* scheme;  // null: refused
        const char* host;
        unsigned port;
    } cases[] = {
        // backslashes: libcurl takes "h:8123\" for user information, browsers for a slash
        {"http://service.example:8123\\@evil.example/x", nullptr, nullptr, 0},
        {"http://service.example\\evil.example/x", nullptr, nullptr, 0},
        {"http://service.example:8123/a\\b", "http", "service.example", 8123},
        // user information
        {"http://user:pass@service.example/x", nullptr, nullptr, 0},
        {"http://@service.example/x", nullptr, nullptr, 0},
        // percent-encoded hosts are decoded by some parsers only
        {"http://%65vil.example/x", nullptr, nullptr, 0},
        {"http://service.example%2f@evil.example/", nullptr, nullptr, 0},
        // mixed case
        {"HTTPS://SeRvIcE.ExAmPlE/x", "https", "service.example", 443},
        // IPv6 literals, in any spelling; zone ids name no host of their own
        {"http://[::1]:9000/", "http", "[::1]", 9000},
        {"http://[0:0:0:0:0:0:0:1]/", "http", "[::1]", 80},
        {"http://[::FFFF:127.0.0.1]/", "http", "[::ffff:127.0.0.1]", 80},
        {"http://[fe80::1%25eth0]/", nullptr, nullptr, 0},
        {"http://[::1/", nullptr, nullptr, 0},
        {"http://[::1]x/", nullptr, nullptr, 0},
        {"http://[evil.example]/", nullptr, nullptr, 0},
        // default ports written or left out, and an empty one
        {"http://service.example:80/", "http", "service.example", 80},
        {"https://service.example/", "https", "service.example", 443},
        {"http://service.example:/x", "http", "service.example", 80},
        {"http://service.example:0/", nullptr, nullptr, 0},
        {"http://service.example:65536/", nullptr, nullptr, 0},
        {"http://service.example:8o/", nullptr, nullptr, 0},
        {"http://service.example:1:2/", nullptr, nullptr, 0},
        // a trailing dot is a name of its own; empty labels are none
        {"http://service.example./", "http", "service.example.", 80},
        {"http://service..example/", nullptr, nullptr, 0},
        {"http://.service.example/", nullptr, nullptr, 0},
        // "@" after the authority is path, query or fragment
        {"http://service.example/x@evil.example", "http", "service.example", 80},
        {"http://service.example/?next=@evil.example", "http", "service.example", 80},
        {"http://service.example?x@evil.example/", "http", "service.example", 80},
        {"http://service.example#@evil.example/", "http", "service.example", 80},
        // numeric shorthands that libcurl turns into 127.0.0.1
        {"http://127.0.0.1/", "http", "127.0.0.1", 80},
        {"http://127.1/", nullptr, nullptr, 0},
        {"http://0x7f.0.0.1/", nullptr, nullptr, 0},
        {"http://2130706433/", nullptr, nullptr, 0},
        {"http://127.000.0.1/", nullptr, nullptr, 0},
        {"http://256.0.0.1/", nullptr, nullptr, 0},
        // no scheme, half a scheme, blanks, control and non-ASCII characters
        {"service.example/x", nullptr, nullptr, 0},
        {"http:/service.example/x", nullptr, nullptr, 0},
        {" http://service.example/", nullptr, nullptr, 0},
        {"http://service.example /x", nullptr, nullptr, 0},
        {"http://service.example/a b", nullptr, nullptr, 0},
        {"http://service.example/\x01", nullptr, nullptr, 0},
        {"http://exa\xc3\xa9mple.test/", nullptr, nullptr, 0},
        {"http:///x", nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        std::optional<host::UrlOrigin> origin = host::UrlOrigin::of(c.url);
        if (c.scheme == nullptr) {
            EXPECT_FALSE(origin.has_value()) << c.url << " read as " << origin->host;
            continue;
        }
        ASSERT_TRUE(origin.has_value()) << c.url;
        EXPECT_EQ(c.scheme, origin->scheme) << c.url;
        EXPECT_EQ(c.host, origin->host) << c.url;
        EXPECT_EQ(c.port, origin->port) << c.url;
    }
}

}  // namespace
