/*
 * Talks to the service over HTTP to check that the file addresses in its JSON answers lead to
 * bytes with the MD5 given beside them, and that a fault set on a path reaches the client as a
 * broken, late or absent answer. The file tests sign in first, walk the list and detail calls to
 * collect addresses, then fetch them with the plain client. The fault tests set a fault before the
 * request it should affect; it holds until cleared or replaced, unless made with once().
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <string>
#include <vector>

#include "ServiceFixture.h"
#include "service/SampleData.h"

namespace {

using service::Fault;
using servicetest::Reply;
using servicetest::ServiceFixture;

// Hashes the received bytes with OpenSSL, so the expected MD5 is checked against a separate
// calculation. The 16 digest bytes become 32 lower-case hex digits, and the comparison is exact,
// so the service must answer in lower case too.
std::string opensslMd5(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    char hex[3];
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // The padding keeps a leading zero: byte 0x0a gives "0a", not "a", which would shorten the
        // text.
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        text += hex;
    }
    return text;
}

class Files : public ServiceFixture {
protected:
    void SetUp() override {
        // The base set-up goes first because signing in is already a request to the service.
        ServiceFixture::SetUp();
        m_token = signIn();
    }

    // Every file URL path (from the base URL on) with the MD5 the answers give it.
    std::vector<std::pair<std::string, std::string>> answeredFiles() {
        std::vector<std::pair<std::string, std::string>> files;
        // The first group is read through the res calls and the others through the app calls
        // below. The res addresses come without a leading slash, so one is added; the app
        // addresses are used as they come.
        Reply firstGroup = post("/api/card/res/list.do", {}, m_token);
        for (const auto& card : firstGroup.data().GetArray()) {
            files.emplace_back(std::string("/") + card["coverImage"]["attUrl"].GetString(),
                               card["coverImage"]["md5"].GetString());
            Reply audio = post("/api/card/res/get.do",
                               {{"RFID", std::to_string(card["rfId"].GetInt())}}, m_token);
            for (const char* list : {"audios", "descAudio"}) {
                for (const auto& a : audio.data()[list].GetArray()) {
                    files.emplace_back(std::string("/") + a["attUrl"].GetString(),
                                       a["md5"].GetString());
                }
            }
            // Unlike the two lists, this is a single entry that a card may lack, so it is read
            // only when it is an object.
            if (audio.data()["pronAudio"].IsObject()) {
                const auto& a = audio.data()["pronAudio"];
                files.emplace_back(std::string("/") + a["attUrl"].GetString(),
                                   a["md5"].GetString());
            }
        }
        // Starts at 1 because group 0 was covered above, and runs over all known groups, not just
        // the first kShownGroupCount.
        for (std::size_t g = 1; g < service::knownGroupIds().size(); ++g) {
            Reply list =
                post("/api/card/app/list.do", {{"cardType", service::knownGroupIds()[g]}}, m_token);
            for (const auto& card : list.data().GetArray()) {
                files.emplace_back(card["iconPath"].GetString(), card["iconMd5"].GetString());
                Reply audio = post("/api/card/app/get.do",
                                   {{"RFID", std::to_string(card["rfId"].GetInt())}}, m_token);
                for (const auto& a : audio.data()["audios"].GetArray()) {
                    files.emplace_back(a["attUrl"].GetString(), a["md5"].GetString());
                }
            }
        }
        return files;
    }

    std::string m_token;
};

TEST_F(Files, EveryAnsweredFileIsServedWithItsMd5) {
    auto files = answeredFiles();
    // Keeps the loop from passing on an empty or nearly empty list, and makes files.front() below
    // valid.
    ASSERT_GT(files.size(), 100u);
    for (const auto& [path, md5] : files) {
        auto result = client().Get(path.c_str());
        ASSERT_TRUE(result) << path;
        ASSERT_EQ(200, result->status) << path;
        EXPECT_FALSE(result->body.empty()) << path;
        EXPECT_EQ(md5, opensslMd5(result->body)) << path;
    }
    // files need no token
    auto cover = client().Get(files.front().first.c_str());
    EXPECT_EQ("image/png", cover->get_header_value("Content-Type"));
}

TEST_F(Files, OnlyPathsInsideTheFolderAreServed) {
    // Covers climbing out with plain and percent-encoded dots, a folder, a missing file, a doubled
    // slash that could leave an absolute path, a "." step and a name starting with a dot.
    const char* refused[] = {
        "/files/../CMakeLists.txt", "/files/%2e%2e/CMakeLists.txt",
        "/files/covers/",           "/files/covers/no-such.png",
        "/files//etc/passwd",       "/files/covers/./animal-01.png",
        "/files/.generated",
    };
    for (const char* path : refused) {
        auto result = client().Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(404, result->status) << path;
    }
    // The same picture was refused above when reached through "./", so that 404 came from the form
    // of the path and not from a missing file.
    EXPECT_EQ(200, client().Get("/files/covers/animal-01.png")->status);
}

using Faults = ServiceFixture;

TEST_F(Faults, EachFailureShowsAsTheClientWouldSeeIt) {
    const std::string path = "/user/jwt/access.do";
    auto signInOnce = [&] {
        return post(
            path, {{"userMobile", servicetest::kDemoMobile}, {"userPwd", servicetest::kPassword}});
    };

    service().setFault(path, Fault::serverError());
    Reply failed = signInOnce();
    EXPECT_EQ(500, failed.status);
    EXPECT_FALSE(failed.parsed);
    EXPECT_EQ(500, signInOnce().status) << "a fault stays until cleared";

    // Setting a fault replaces the one already on the path, so nothing is cleared between the
    // steps. Here the status is 200 and only the failed parse shows that something is wrong.
    service().setFault(path, Fault::notJson());
    Reply html = signInOnce();
    EXPECT_EQ(200, html.status);
    EXPECT_FALSE(html.body.empty());
    EXPECT_FALSE(html.parsed);

    service().setFault(path, Fault::droppedConnection());
    // The plain client is used because there is no reply to read: a dropped connection shows as an
    // empty result.
    auto dropped = client().Post(path.c_str(), httplib::Params{{"userMobile", "1"}});
    EXPECT_FALSE(dropped);

    service().clearFault(path);
    EXPECT_TRUE(signInOnce().success());
}

TEST_F(Faults, OnceAppliesToOneRequestAndOnlyToItsPath) {
    service().setFault("/user/jwt/access.do", Fault::serverError().once());
    // The order matters: this request to another path must leave the fault unused, so that the
    // next one still gets the 500 and the one after it does not.
    EXPECT_EQ(200, post("/user/auth/logout.do").status);
    EXPECT_EQ(500, post("/user/jwt/access.do").status);
    EXPECT_EQ(200, post("/user/jwt/access.do").status);
}

TEST_F(Faults, DelayedAnswersArriveWhole) {
    service().setFault("/user/jwt/access.do", Fault::delayed(std::chrono::milliseconds(50)));
    EXPECT_FALSE(signIn().empty());
}

TEST_F(Faults, ALongDelayOutlastsTheClientAndDoesNotHoldUpStop) {
    service().setFault("/user/jwt/access.do", Fault::delayed(std::chrono::minutes(10)));
    // The arguments are seconds and microseconds, so the client gives up after 200 ms, while the
    // answer is still being held back for ten minutes. That is the state in which stop() has to
    // return.
    client().set_read_timeout(0, 200 * 1000);
    EXPECT_FALSE(client().Post("/user/jwt/access.do", httplib::Params{{"userMobile", "1"}}));
    service().stop();  // returns at once: the delay ends when the service stops
    EXPECT_FALSE(service().running());
}

TEST_F(Faults, AFolderFaultCutsEveryFileUnderIt) {
    service().setFault("/files/audio/", Fault::droppedConnection());
    EXPECT_FALSE(client().Get("/files/audio/ABC-01-1.mp3"));
    EXPECT_EQ(200, client().Get("/files/covers/ABC-01.png")->status);
    // the exact path wins over the folder
    service().setFault("/files/audio/ABC-01-1.mp3", Fault::delayed(std::chrono::milliseconds(1)));
    // The folder fault is still set, so a 200 shows that the exact path's 1 ms delay was used in
    // its place and not added to it.
    EXPECT_EQ(200, client().Get("/files/audio/ABC-01-1.mp3")->status);
}

}  // namespace
