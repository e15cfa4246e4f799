/*
 * Checks how the two JSON answer forms, one for a card and one for a resource, become a success
 * flag, an id and a list of audio records. The tests hand literal bodies and a base address
 * straight to the static parsers, with no host or store set up. They cover how file addresses are
 * joined, the order and type of the records, values of the wrong shape, and what is logged for
 * text that does not parse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cardgame/WumbleCardAudioAnswer.h"
#include "engine/core/Log.h"

namespace {

// Has no slash at the end, so a slash before the file path in an expected address was put there by
// the parser.
constexpr const char* kBase = "http://base.test";

struct Expected {
    std::string fileUrl;
    std::string md5;
    DataCardAudioInfo::AudioType type;
};

void expectAudios(const WumbleCardAudioAnswer& answer, const std::vector<Expected>& expected) {
    // A size mismatch leaves this helper at once, which keeps the loop from indexing past the end
    // of answer.audios. The calling test goes on.
    ASSERT_EQ(expected.size(), answer.audios.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].fileUrl, answer.audios[i].fileUrl);
        EXPECT_EQ(expected[i].md5, answer.audios[i].fileMd5);
        EXPECT_EQ(expected[i].type, answer.audios[i].audioType);
        EXPECT_EQ(answer.cardId, answer.audios[i].cardId);
        // Parsing leaves the record id empty. A stored row gets its id later, when the answer is
        // merged into the table.
        EXPECT_TRUE(answer.audios[i].id.empty());
    }
}

TEST(CardAudioAnswer, FileUrlsFromTheAttUrlOfEachAnswer) {
    struct Case {
        bool resource;
        const char* attUrl;
        std::string fileUrl;
    };
    // A card answer drops the first character of attUrl and joins the rest with a slash, so
    // "xa/b.mp3" ends in "/a/b.mp3". A resource answer keeps the whole text, so "/a/b.mp3" ends up
    // with two slashes. An empty attUrl in a card answer still gives a record, whose address is
    // the base and a slash.
    const Case cases[] = {
        {false, "/a/b.mp3", std::string(kBase) + "/a/b.mp3"},
        {true, "a/b.mp3", std::string(kBase) + "/a/b.mp3"},
        {true, "/a/b.mp3", std::string(kBase) + "//a/b.mp3"},
        {false, "xa/b.mp3", std::string(kBase) + "/a/b.mp3"},  // whatever the first character
        {false, "", std::string(kBase) + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attUrl);
        // The same one-item array goes under descAudio or audios, depending on which parser the
        // case uses.
        const std::string item = std::string(R"([{"attUrl":")") + c.attUrl + R"(","md5":"m"}])";
        const auto answer =
            c.resource
                ? WumbleCardAudioAnswer::fromResourceAnswer(
                      R"({"success":true,"data":{"resourceId":"r","descAudio":)" + item + "}}",
                      kBase)
                : WumbleCardAudioAnswer::fromCardAnswer(
                      R"({"success":true,"data":{"cardId":"c","audios":)" + item + "}}", kBase);
        ASSERT_TRUE(answer.successful);
        ASSERT_EQ(1u, answer.audios.size());
        EXPECT_EQ(c.fileUrl, answer.audios[0].fileUrl);
    }
}

TEST(CardAudioAnswer, AResourceAnswerListsAudiosThenDescriptionsThenThePronunciation) {
    // The members stand in the body in the reverse of the expected order, which shows that the
    // parser sets the order and not the document. The item without md5 is kept with an empty one.
    const auto answer = WumbleCardAudioAnswer::fromResourceAnswer(
        R"({"success":true,"code":0,"msg":"","data":{
            "pronAudio":{"attUrl":"p.mp3","md5":"mp"},
            "descAudio":[{"attUrl":"d1.mp3","md5":"md1"},{"attUrl":"d2.mp3"}],
            "audios":[{"attUrl":"s1.mp3","md5":"ms1"},{"attUrl":"s2.mp3","md5":"ms2"}],
            "resourceId":"animal-01"}})",
        kBase);
    ASSERT_TRUE(answer.successful);
    EXPECT_EQ("animal-01", answer.cardId);
    expectAudios(answer,
                 {
                     {std::string(kBase) + "/s1.mp3", "ms1", DataCardAudioInfo::AdditionalSound},
                     {std::string(kBase) + "/s2.mp3", "ms2", DataCardAudioInfo::AdditionalSound},
                     {std::string(kBase) + "/d1.mp3", "md1", DataCardAudioInfo::MainAudio},
                     {std::string(kBase) + "/d2.mp3", "", DataCardAudioInfo::MainAudio},
                     {std::string(kBase) + "/p.mp3", "mp", DataCardAudioInfo::MainAudio},
                 });
}

TEST(CardAudioAnswer, ListsOfTheWrongShapeAndItemsWithoutAFileAreLeftOut) {
    // Here audios is an object where an array is needed and pronAudio is an array where an object
    // is needed, so both are skipped. In descAudio the bare number, the item without attUrl and
    // the one with a numeric attUrl are dropped, which leaves d.mp3 alone.
    const auto resource = WumbleCardAudioAnswer::fromResourceAnswer(
        R"({"success":true,"data":{"resourceId":"r","audios":{"attUrl":"s.mp3"},
            "descAudio":[7,{"md5":"x"},{"attUrl":3},{"attUrl":"d.mp3","md5":"m"}],
            "pronAudio":[{"attUrl":"p.mp3"}]}})",
        kBase);
    ASSERT_TRUE(resource.successful);
    expectAudios(resource, {{std::string(kBase) + "/d.mp3", "m", DataCardAudioInfo::MainAudio}});

    const auto card = WumbleCardAudioAnswer::fromCardAnswer(
        R"({"success":true,"data":{"cardId":"c","audios":"none"}})", kBase);
    EXPECT_TRUE(card.successful);
    // Text under audios does not fail the answer. It is reported through hasAudioList, so a caller
    // can tell that no list was given.
    EXPECT_FALSE(card.hasAudioList);
    EXPECT_TRUE(card.audios.empty());
}

TEST(CardAudioAnswer, OnlyASuccessNamingTheCardCounts) {
    struct Case {
        const char* body;
        bool successful;
    };
    // success has to be the boolean true, so 1 is refused. The id has to be a string under cardId:
    // an empty one passes, while the number 12 or a resourceId in its place does not.
    const Case cases[] = {
        {R"({"success":true,"data":{"cardId":"c","audios":[]}})", true},
        {R"({"success":true,"data":{"cardId":"","audios":[]}})", true},
        {R"({"success":false,"data":{"cardId":"c","audios":[]}})", false},
        {R"({"success":1,"data":{"cardId":"c","audios":[]}})", false},
        {R"({"data":{"cardId":"c","audios":[]}})", false},
        {R"({"success":true})", false},
        {R"({"success":true,"data":null})", false},
        {R"({"success":true,"data":{"resourceId":"c"}})", false},
        {R"({"success":true,"data":{"cardId":12}})", false},
        {R"([true])", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(c.successful, WumbleCardAudioAnswer::fromCardAnswer(c.body, kBase).successful);
    }
}

TEST(CardAudioAnswer, AnUnparsableBodyLogsTheParsersErrorCode) {
    engine::LogBuffer::clear();
    EXPECT_FALSE(WumbleCardAudioAnswer::fromResourceAnswer("{\"success\":", kBase).successful);
    EXPECT_FALSE(WumbleCardAudioAnswer::fromCardAnswer("", kBase).successful);
    const auto lines = engine::LogBuffer::lines();
    // One line per failed parse, in the order of the calls.
    ASSERT_EQ(2u, lines.size());
    // the parser's codes: a missing value, then an empty document
    EXPECT_EQ("E/main: GetParseError 3 \n", lines[0]);
    EXPECT_EQ("E/main: GetParseError 1 \n", lines[1]);
}

}  // namespace
