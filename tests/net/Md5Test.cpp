#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include "net/Md5.h"
#include "support/OpenSslMd5.h"
#include "support/TestEnvironment.h"

namespace {

using testsupport::opensslMd5;

std::string writeFile(const std::string& dir, const std::string& name, const std::string& data) {
    std::string path = dir + name;
    std::ofstream(path, std::ios::binary) << data;
    return path;
}

std::string md5OfFile(const std::string& path) {
    WS_TOOLS::md5 digest;
    std::ifstream in(path, std::ios::binary);
    digest.update(in);
    digest.final();
    return digest.toString();
}

TEST(Md5, KnownDigestsOfShortTexts) {
    struct {
        std::string input;
        const char* expected;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        WS_TOOLS::md5 digest;
        digest.update(c.input.data(), c.input.size());
        digest.final();
        EXPECT_EQ(c.expected, digest.toString()) << '"' << c.input << '"';
    }
}

// lengths around the padding edge (55/56/64) and the 1024-byte read block
TEST(Md5, FileDigestMatchesOpenSslAtBlockEdges) {
    const std::string dir = testsupport::makeTempDir("md5");
    std::mt19937 random(7);
    for (size_t length : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 1023, 1024, 1025, 2048, 100003}) {
        std::string data(length, '\0');
        for (char& c : data) {
            c = char(random());
        }
        std::string path = writeFile(dir, std::string("f").append(std::to_string(length)), data);
        EXPECT_EQ(opensslMd5(data), md5OfFile(path)) << length << " bytes";
    }
}

TEST(Md5, PiecewiseUpdatesEqualOneUpdate) {
    std::string data(5000, 'x');
    for (size_t k = 0; k < data.size(); ++k) {
        data[k] = char(k * 31 + 7);
    }
    WS_TOOLS::md5 digest;
    size_t offset = 0;
    for (size_t piece : {1, 62, 3, 64, 200, 1000, 3670}) {
        digest.update(data.data() + offset, piece);
        offset += piece;
    }
    ASSERT_EQ(data.size(), offset);
    digest.final();
    EXPECT_EQ(opensslMd5(data), digest.toString());
}

TEST(Md5, StreamIsClosedAndAFailedOrFinishedStreamAddsNothing) {
    const std::string dir = testsupport::makeTempDir("md5");
    std::string path = writeFile(dir, "abc", "abc");

    std::ifstream in(path, std::ios::binary);
    WS_TOOLS::md5 digest;
    digest.update(in);
    EXPECT_FALSE(in.is_open());
    digest.update(in);  // closed: nothing more
    digest.final();
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", digest.toString());

    std::ifstream missing(dir + "no-such-file", std::ios::binary);
    WS_TOOLS::md5 empty;
    empty.update(missing);
    empty.final();
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", empty.toString());

    std::ifstream atEnd(path, std::ios::binary);
    char swallowed[16];
    atEnd.read(swallowed, sizeof swallowed);
    ASSERT_TRUE(atEnd.eof());
    WS_TOOLS::md5 nothing;
    nothing.update(atEnd);
    nothing.final();
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", nothing.toString());
}

TEST(Md5, SecondFinalAndLaterUpdatesChangeNothing) {
    WS_TOOLS::md5 digest;
    digest.update("abc", 3);
    digest.final();
    const std::string first = digest.toString();
    digest.final();
    digest.update("more", 4);
    digest.final();
    EXPECT_TRUE(digest.finished());
    EXPECT_EQ(first, digest.toString());
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", first);
}

TEST(Md5, PaddingAndHexTables) {
    const uint8_t* padding = WS_TOOLS::md5::PADDING();
    EXPECT_EQ(0x80, padding[0]);
    for (int k = 1; k < 64; ++k) {
        EXPECT_EQ(0, padding[k]) << k;
    }
    EXPECT_STREQ("0123456789abcdef", WS_TOOLS::md5::HEX());
}

}  // namespace
