/*
 * Asks the catalogue endpoints of a running service for groups, batches, card lists and single
 * cards, and checks the shape of the answers. The first group has list and card endpoints of its
 * own, with other field names and with paths that lack the leading slash the other groups' paths
 * have, so both families are tested side by side. The fixture signs in before a test and sends the
 * token with its requests. Several tests first read a list and then use the tag numbers found
 * there, so they don't depend on particular cards.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ServiceFixture.h"
#include "service/SampleData.h"

namespace {

using servicetest::Reply;
using servicetest::ServiceFixture;

// Adds a signed-in user to the service fixture: the token is fetched once per test and ask sends
// it along. A test that wants to be signed out calls post without a token.
class CatalogueEndpoints : public ServiceFixture {
protected:
    void SetUp() override {
        // The base class goes first, because signIn needs a service to talk to.
        ServiceFixture::SetUp();
        m_token = signIn();
    }

    Reply ask(const std::string& path, const std::multimap<std::string, std::string>& fields = {}) {
        Reply reply = post(path, fields, m_token);
        EXPECT_EQ(200, reply.status) << path;
        return reply;
    }

    std::string m_token;
};

// A text shorter than the prefix answers false: compare stops at the end of the text and finds the
// two unequal, and it does not throw.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

TEST_F(CatalogueEndpoints, TypeListHoldsTheNineGroupsInTheAppsOrder) {
    Reply reply = ask("/api/card/app/type/list.do");
    ASSERT_TRUE(reply.success()) << reply.body;
    ASSERT_TRUE(reply.data().IsArray());
    // GetArray returns a small view by value, and the reference keeps that view alive. The
    // elements still belong to reply, which has to outlive it.
    const auto& groups = reply.data().GetArray();
    // Asserted before the loop, which uses the same index for the nine expected names.
    ASSERT_EQ(9u, groups.Size());
    const char* expected[] = {"animal", "ABC",          "astronomy",
                              "earth",  "worldHistory", "historyChronology",
                              "ceshi",  "astrEnglish",  "animalEn"};
    bool someNullDescription = false;
    for (rapidjson::SizeType i = 0; i < groups.Size(); ++i) {
        EXPECT_STREQ(expected[i], groups[i]["typeName"].GetString());
        EXPECT_TRUE(groups[i]["typeDesc"].IsString() || groups[i]["typeDesc"].IsNull());
        someNullDescription |= groups[i]["typeDesc"].IsNull();
    }
    // Makes sure that the null case really occurs in the data, so that accepting null above is put
    // to use.
    EXPECT_TRUE(someNullDescription);
}

TEST_F(CatalogueEndpoints, BatchListHoldsUsableAndUnusableBatches) {
    Reply reply = ask("/resource/batch/list/summary.do");
    ASSERT_TRUE(reply.success()) << reply.body;
    int usable = 0, unusable = 0;
    for (const auto& batch : reply.data().GetArray()) {
        EXPECT_TRUE(batch["batchId"].IsString());
        EXPECT_TRUE(batch["batchDesc"].IsString() || batch["batchDesc"].IsNull());
        // Asserted and not just expected, because GetBool on a value of another type trips
        // RapidJSON's own assertion.
        ASSERT_TRUE(batch["isUsable"].IsBool());
        (batch["isUsable"].GetBool() ? usable : unusable)++;
    }
    EXPECT_GT(usable, 0);
    EXPECT_GT(unusable, 0);
}

TEST_F(CatalogueEndpoints, FirstGroupListHasRelativeCoversAndBatchOwners) {
    // The batches are read first, because a card's ownerId has a meaning just in relation to them.
    // A card counts as accepted when its owner is a usable batch and as refused otherwise, and the
    // list must hold cards of both sorts.
    std::set<std::string> usable;
    Reply batches = ask("/resource/batch/list/summary.do");
    for (const auto& batch : batches.data().GetArray()) {
        if (batch["isUsable"].GetBool()) {
            usable.insert(batch["batchId"].GetString());
        }
    }
    Reply reply = ask("/api/card/res/list.do");
    ASSERT_TRUE(reply.success()) << reply.body;
    int accepted = 0, refused = 0;
    for (const auto& card : reply.data().GetArray()) {
        EXPECT_TRUE(card["resourceId"].IsString());
        EXPECT_TRUE(card["rfId"].IsInt());
        ASSERT_TRUE(card["coverImage"].IsObject());
        std::string url = card["coverImage"]["attUrl"].GetString();
        // No leading slash here, while iconPath in the other groups' list has one. The difference
        // is part of what the endpoints promise, so the two must not be made alike.
        EXPECT_TRUE(startsWith(url, "files/covers/")) << url;
        // 32 is the length of an MD5 digest written in hexadecimal.
        EXPECT_EQ(32u, card["coverImage"]["md5"].GetStringLength());
        EXPECT_TRUE(card["attSize"].IsNumber());
        (usable.count(card["ownerId"].GetString()) ? accepted : refused)++;
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(CatalogueEndpoints, GroupListsAnswerEachShownGroupWithSlashedIconPaths) {
    // Kept across the groups and not per group, so that a tag number used in two groups is noticed
    // as well.
    std::set<int> tags;
    int cards = 0;
    // Starts at 1, since the group at index 0 is answered by /api/card/res/list.do; the cards from
    // there are added to the count after the loop.
    for (std::size_t g = 1; g < service::kShownGroupCount; ++g) {
        const std::string& group = service::knownGroupIds()[g];
        Reply reply = ask("/api/card/app/list.do", {{"cardType", group}});
        ASSERT_TRUE(reply.success()) << reply.body;
        ASSERT_FALSE(reply.data().Empty()) << group;
        for (const auto& card : reply.data().GetArray()) {
            EXPECT_EQ(group, card["cardType"].GetString());
            EXPECT_TRUE(card["cardId"].IsString());
            std::string icon = card["iconPath"].GetString();
            EXPECT_TRUE(startsWith(icon, "/files/covers/")) << icon;
            EXPECT_EQ(32u, card["iconMd5"].GetStringLength());
            // insert gives false in second when the number is already in the set, so a repeated
            // tag fails here.
            EXPECT_TRUE(tags.insert(card["rfId"].GetInt()).second);
            ++cards;
        }
    }
    cards += static_cast<int>(ask("/api/card/res/list.do").data().Size());
    EXPECT_GE(cards, 40);

    // An unknown group is a success with an empty list, while leaving cardType out is a
    // PARAM_ERROR.
    Reply none = ask("/api/card/app/list.do", {{"cardType", "noSuchGroup"}});
    ASSERT_TRUE(none.success());
    EXPECT_TRUE(none.data().Empty());
    EXPECT_EQ("PARAM_ERROR", ask("/api/card/app/list.do").code());
}

TEST_F(CatalogueEndpoints, CardAnswerHasSlashedAudioUrls) {
    Reply list = ask("/api/card/app/list.do", {{"cardType", "ABC"}});
    // Points into list, which therefore has to stay alive until the last check that uses first.
    const auto& first = list.data()[0];
    // The list gives the tag as a number, but the form field RFID is a text.
    std::string rfid = std::to_string(first["rfId"].GetInt());
    Reply reply = ask("/api/card/app/get.do", {{"RFID", rfid}});
    ASSERT_TRUE(reply.success()) << reply.body;
    EXPECT_STREQ(first["cardId"].GetString(), reply.data()["cardId"].GetString());
    const auto& audios = reply.data()["audios"];
    ASSERT_TRUE(audios.IsArray());
    EXPECT_GE(audios.Size(), 1u);
    EXPECT_LE(audios.Size(), 4u);
    for (const auto& audio : audios.GetArray()) {
        std::string url = audio["attUrl"].GetString();
        EXPECT_TRUE(startsWith(url, "/files/audio/")) << url;
        EXPECT_EQ(32u, audio["md5"].GetStringLength());
    }
}

TEST_F(CatalogueEndpoints, ResourceAnswerHasThreeListsWithRelativeUrls) {
    // Counted over the whole list, because a single card may lack a pronunciation or plain sounds.
    std::size_t withPronunciation = 0, withSounds = 0;
    Reply cards = ask("/api/card/res/list.do");
    for (const auto& card : cards.data().GetArray()) {
        std::string rfid = std::to_string(card["rfId"].GetInt());
        Reply reply = ask("/api/card/res/get.do", {{"RFID", rfid}});
        ASSERT_TRUE(reply.success()) << reply.body;
        const auto& data = reply.data();
        EXPECT_STREQ(card["resourceId"].GetString(), data["resourceId"].GetString());
        ASSERT_TRUE(data["audios"].IsArray());
        ASSERT_TRUE(data["descAudio"].IsArray());
        // The sounds of a card are spread over two arrays and one optional object, and the limit
        // of one to four holds for their sum. One entry in audios, two in descAudio and a
        // pronunciation make 4, the most allowed.
        std::size_t count = data["audios"].Size() + data["descAudio"].Size();
        if (data["pronAudio"].IsObject()) {
            ++count;
            ++withPronunciation;
            EXPECT_TRUE(startsWith(data["pronAudio"]["attUrl"].GetString(), "files/audio/"));
        }
        // The comparison gives 0 or 1, so this counts cards with sounds and not the sounds.
        withSounds += data["audios"].Size() != 0;
        EXPECT_GE(count, 1u);
        EXPECT_LE(count, 4u);
        for (const char* list : {"audios", "descAudio"}) {
            for (const auto& audio : data[list].GetArray()) {
                EXPECT_TRUE(startsWith(audio["attUrl"].GetString(), "files/audio/"));
            }
        }
    }
    // Without these two checks, the ones on pronunciations and plain sounds could pass by not
    // running at all.
    EXPECT_GT(withPronunciation, 0u);
    EXPECT_GT(withSounds, 0u);
}

TEST_F(CatalogueEndpoints, CardLookupsAnswerEachGroupAtItsOwnEndpoint) {
    // The temporary Reply lives to the end of the statement, long enough for the number to be
    // copied into a text.
    std::string animal = std::to_string(ask("/api/card/res/list.do").data()[0]["rfId"].GetInt());
    std::string other = std::to_string(
        ask("/api/card/app/list.do", {{"cardType", "earth"}}).data()[0]["rfId"].GetInt());
    // The animal tag is found at the res endpoint and the earth tag at the app endpoint; swapped,
    // both answer CARD_NOT_FOUND. An unused number, the half-numeric "4x" and an empty text get
    // that same code and not PARAM_ERROR.
    struct {
        const char* path;
        std::string rfid;
        bool found;
    } cases[] = {
        {"/api/card/res/get.do", animal, true},   {"/api/card/app/get.do", animal, false},
        {"/api/card/app/get.do", other, true},    {"/api/card/res/get.do", other, false},
        {"/api/card/app/get.do", "99999", false}, {"/api/card/app/get.do", "4x", false},
        {"/api/card/app/get.do", "", false},
    };
    for (const auto& c : cases) {
        Reply reply = ask(c.path, {{"RFID", c.rfid}});
        EXPECT_EQ(c.found, reply.success()) << c.path << " " << c.rfid;
        if (!c.found) {
            EXPECT_EQ("CARD_NOT_FOUND", reply.code()) << c.path << " " << c.rfid;
        }
    }
}

TEST_F(CatalogueEndpoints, NeedSignInUnlessToldOtherwise) {
    EXPECT_EQ("JWT_ERROR_AUTHORIZATION", post("/api/card/app/type/list.do").code());
    EXPECT_EQ("JWT_ERROR_AUTHORIZATION", post("/api/card/app/get.do", {{"RFID", "101"}}).code());

    auto open = options();
    open.catalogueNeedsSignIn = false;
    // The sign-in rule belongs to the options a service is started with, so the service is started
    // anew. The requests after it send no token.
    startService(open);
    EXPECT_TRUE(post("/api/card/app/type/list.do").success());
    // a web page may ask by GET
    EXPECT_TRUE(get("/api/card/app/get.do?RFID=101").success());
}

TEST_F(CatalogueEndpoints, UnknownPathsAnswerNotFound) {
    // Uses post because ask expects a 200, and an unknown path answers a real HTTP 404 with the
    // code in the body.
    Reply reply = post("/no/such.do", {}, m_token);
    EXPECT_EQ(404, reply.status);
    EXPECT_EQ("NOT_FOUND", reply.code());
}

TEST_F(CatalogueEndpoints, RecordsWhatEachRequestSent) {
    // SetUp has already signed in through this service. Clearing the records leaves the request
    // below as the one that is counted.
    service().clearRequests();
    ask("/api/card/app/get.do", {{"RFID", "101"}});
    auto records = service().requests();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("POST", records[0].method);
    EXPECT_EQ("/api/card/app/get.do", records[0].path);
    EXPECT_EQ("101", records[0].fields.at("RFID"));
    EXPECT_TRUE(records[0].bearerSent);
    EXPECT_EQ(1u, service().requestCount("/api/card/app/get.do"));
}

}  // namespace
