/*
 * Follows a card scan from the freshness check through the web request and its JSON answer to the
 * audio table, the download and the playback. A test typically adds a card, prepares an answer or
 * a failure on the test host, calls scanCard and then settle, and looks at the tables, requests,
 * log lines and played files. The card's group picks the endpoint, and with it the layout of the
 * answer. A later scan is steered by the freshness row in the key-value table and by the lists
 * already held in memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScanFixture.h"

namespace {

using scantest::kBase;
using scantest::ScanTest;

constexpr const char* kCardPath = "/api/card/app/get.do";
constexpr const char* kResourcePath = "/api/card/res/get.do";

// Builds a card endpoint body. Each md5 contains its own attUrl, so a test can tell which item a
// stored row came from. The texts go in unescaped, so they must not contain quotes or backslashes.
// No addresses gives an empty array, which the flow treats differently from a missing one.
std::string cardAnswer(const std::string& cardId, const std::vector<std::string>& attUrls) {
    std::string audios;
    for (const auto& url : attUrls) {
        audios += std::string(audios.empty() ? "" : ",") + R"({"attUrl":")" + url +
                  R"(","md5":"md5-of-)" + url + R"("})";
    }
    return R"({"success":true,"code":0,"msg":"","data":{"cardId":")" + cardId + R"(","audios":[)" +
           audios + "]}}";
}

class CardAudioList : public ScanTest {
protected:
    // A fresh flow and store between the cases of one test.
    void restart() {
        // The framework still runs its own SetUp before the test and TearDown after it, so calling
        // them in this order keeps the pairs balanced.
        TearDown();
        SetUp();
    }

    // Reads the table itself, not the list the flow keeps in memory.
    std::vector<DataCardAudioInfo> stored(const std::string& cardId) const {
        return DataTableCardAudio::instance()->list(cardId);
    }
};

TEST_F(CardAudioList, FreshnessDecidesBetweenTheLocalListAndTheWebService) {
    struct Case {
        const char* name;
        bool value;
        long age;
        bool asksTheService;
    };
    // A list counts as fresh while its value is true and its age is below 5184000 seconds, which
    // is 60 days. 5183999 is still fresh and 5184000 is not, and a value of false asks the service
    // even when stamped just now.
    const Case cases[] = {
        {"true, stamped 5183999 s ago", true, 5183999, false},
        {"true, stamped 5184000 s ago", true, 5184000, true},
        {"false, stamped just now", false, 0, true},
        {"true, stamped just now", true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        addCard("ABC-03", "ABC", 103);
        // The row and its file are in place in every case, so freshness alone decides whether they
        // are used.
        ASSERT_TRUE(DataTableCardAudio::instance()->insert(audio("a-1", "ABC-03", "abc03.mp3")));
        setFreshness("ABC-03", c.value, c.age);
        const std::string file = recordFile("abc03.mp3");
        WumbleMainScene::scanCard(103);
        settle();
        EXPECT_EQ(c.asksTheService ? 1u : 0u, requests().size());
        if (c.asksTheService) {
            EXPECT_TRUE(played().empty());
            // No answer is prepared, so the row ends as "false" even in the case where it began as
            // "true".
            EXPECT_EQ("false", freshness("ABC-03").value);
        } else {
            EXPECT_EQ(std::vector<std::string>{file}, played());
            // The number after the card id is how many rows were read from the table, here the one
            // inserted above.
            EXPECT_EQ(1, logCount("------------ ABC-03: 1 \n"));
        }
    }
}

TEST_F(CardAudioList, TheFirstGroupAsksTheResourceEndpointAndEveryOtherTheCardEndpoint) {
    struct Case {
        const char* group;
        int rfid;
        const char* path;
    };
    const Case cases[] = {
        {"animal", 41, kResourcePath},
        {"ABC", 101, kCardPath},
        {"historyChronology", 502, kCardPath},
        {"animalEn", 7001, kCardPath},
    };
    // The cases share one flow without a restart, so the counter gives each card an id of its own.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        addCard("card-" + std::to_string(n++), c.group, c.rfid);
        m_host->clearCalls();
        // Taken after clearCalls and just before the scan, so the check below is on the growth by
        // one request and not on a total.
        const size_t before = requests().size();
        WumbleMainScene::scanCard(c.rfid);
        settle();
        ASSERT_EQ(before + 1, requests().size());
        const auto request = requests().back();
        EXPECT_EQ("POST", request.method);
        EXPECT_EQ(std::string(kBase) + c.path, request.url);
        EXPECT_EQ("RFID=" + std::to_string(c.rfid), request.body);
    }
}

TEST_F(CardAudioList, AFailedRequestLeavesTheRowFalseAndTheNextScanAsksAgain) {
    addCard("ABC-02", "ABC", 102);
    m_host->failRequest(1, "connection reset");
    WumbleMainScene::scanCard(102);
    settle();
    EXPECT_EQ(1, logCount("---------> request card info fial connection reset \n"));
    // The freshness check does not accept "false" at any age, so the second scan sends a request
    // and the count reaches 2.
    EXPECT_EQ("false", freshness("ABC-02").value);
    EXPECT_TRUE(played().empty());

    WumbleMainScene::scanCard(102);
    settle();
    EXPECT_EQ(2u, requests().size());
}

TEST_F(CardAudioList, ACardAnswerIsStoredStampedAndPlayed) {
    addCard("ABC-02", "ABC", 102);
    // The answer names the file with a leading slash, which the parser drops and puts back when
    // joining. The served path is written without it.
    answer(kCardPath, 102, cardAnswer("ABC-02", {"/files/audio/abc02-1.mp3"}));
    serveFile("files/audio/abc02-1.mp3");
    WumbleMainScene::scanCard(102);
    settle();

    const auto rows = stored("ABC-02");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(std::string(kBase) + "/files/audio/abc02-1.mp3", rows[0].fileUrl);
    EXPECT_EQ("md5-of-/files/audio/abc02-1.mp3", rows[0].fileMd5);
    EXPECT_EQ(DataCardAudioInfo::MainAudio, rows[0].audioType);
    // The parser leaves the id empty, so this one was made while storing.
    EXPECT_FALSE(rows[0].id.empty());
    EXPECT_EQ("true", freshness("ABC-02").value);

    ASSERT_EQ(1u, m_host->downloads().size());
    EXPECT_EQ(rows[0].fileUrl, m_host->downloads()[0].url);
    // The name of the downloaded file is not known beforehand. The file table gives it by source
    // address, and it is then compared with what was played.
    const DataFileInfo file = DataTableFile::instance()->findBySourceUrl(rows[0].fileUrl);
    ASSERT_FALSE(file.fileId.empty());
    EXPECT_EQ(std::vector<std::string>{file.fileName}, played());

    // the list is in memory now: neither the store nor the service is asked again
    DataTableCardAudio::instance()->remove(rows[0].id);
    WumbleMainScene::scanCard(102);
    settle();
    EXPECT_EQ(1u, requests().size());
    EXPECT_EQ((std::vector<std::string>{file.fileName, file.fileName}), played());
}

TEST_F(CardAudioList, AResourceAnswerStoresItsThreeListsWithTheirTypes) {
    addCard("animal-05", "animal", 45);
    // The addresses have no leading slash because a resource answer joins the whole attUrl to the
    // base with a slash of its own.
    answer(kResourcePath, 45,
           R"({"success":true,"data":{"resourceId":"animal-05",
               "audios":[{"attUrl":"files/s1.mp3","md5":"m1"}],
               "descAudio":[{"attUrl":"files/d1.mp3","md5":"m2"},{"attUrl":"files/d2.mp3","md5":"m3"}],
               "pronAudio":{"attUrl":"files/p.mp3","md5":"m4"}}})");
    // This test does not fix which record is drawn, so all four files are made available.
    serveFile("files/s1.mp3");
    serveFile("files/d1.mp3");
    serveFile("files/d2.mp3");
    serveFile("files/p.mp3");
    WumbleMainScene::scanCard(45);
    settle();

    const auto rows = stored("animal-05");
    ASSERT_EQ(4u, rows.size());
    // The order is audios, descAudio, pronAudio, and the rows are expected in it. The size check
    // above keeps the index within these four entries.
    const std::pair<const char*, DataCardAudioInfo::AudioType> expected[] = {
        {"files/s1.mp3", DataCardAudioInfo::AdditionalSound},
        {"files/d1.mp3", DataCardAudioInfo::MainAudio},
        {"files/d2.mp3", DataCardAudioInfo::MainAudio},
        {"files/p.mp3", DataCardAudioInfo::MainAudio},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(std::string(kBase) + "/" + expected[i].first, rows[i].fileUrl);
        EXPECT_EQ(expected[i].second, rows[i].audioType);
    }
    EXPECT_EQ(1, logCount("\"resourceId\":\"animal-05\""));
    EXPECT_EQ("true", freshness("animal-05").value);
    // Four records are stored, but one scan draws a single one, so there is one download and one
    // playback.
    EXPECT_EQ(1u, m_host->downloads().size());
    EXPECT_EQ(1u, played().size());
}

TEST_F(CardAudioList, StoredIdsAreKeptForMatchingUrlsAndUnmatchedRowsRemoved) {
    addCard("ABC-02", "ABC", 102);
    // Its address is in the answer but its md5 is not the same, so the row must keep its id and
    // take the new md5.
    ASSERT_TRUE(DataTableCardAudio::instance()->insert(
        DataCardAudioInfo("row-keep", "ABC-02", std::string(kBase) + "/files/keep.mp3", "old",
                          DataCardAudioInfo::MainAudio)));
    ASSERT_TRUE(DataTableCardAudio::instance()->insert(
        DataCardAudioInfo("row-gone", "ABC-02", std::string(kBase) + "/files/gone.mp3", "old",
                          DataCardAudioInfo::MainAudio)));
    // Has the same address as the row to be removed but belongs to another card, which shows that
    // the clean-up stays within the card that was answered.
    ASSERT_TRUE(DataTableCardAudio::instance()->insert(
        DataCardAudioInfo("row-other", "ABC-09", std::string(kBase) + "/files/gone.mp3", "old",
                          DataCardAudioInfo::MainAudio)));
    // The new file stands before the one already stored, so a draw by answer order and a draw by
    // age of the rows give different files.
    answer(kCardPath, 102, cardAnswer("ABC-02", {"/files/new.mp3", "/files/keep.mp3"}));
    WumbleMainScene::setRandomSource([] { return 0L; });
    WumbleMainScene::scanCard(102);
    settle();

    const auto rows = stored("ABC-02");
    ASSERT_EQ(2u, rows.size());
    // Rows are looked up by address, so the check does not depend on the order in which the table
    // returns them.
    auto byUrl = [&](const std::string& name) {
        return *std::find_if(rows.begin(), rows.end(), [&](const DataCardAudioInfo& row) {
            return row.fileUrl == std::string(kBase) + "/files/" + name;
        });
    };
    EXPECT_EQ("row-keep", byUrl("keep.mp3").id);
    EXPECT_EQ("md5-of-/files/keep.mp3", byUrl("keep.mp3").fileMd5);
    const std::string newId = byUrl("new.mp3").id;
    EXPECT_FALSE(newId.empty());
    EXPECT_NE("row-keep", newId);
    EXPECT_TRUE(DataTableCardAudio::instance()->find("row-gone").id.empty());
    EXPECT_EQ("row-other", DataTableCardAudio::instance()->find("row-other").id);
    // drawn in answer order: index 0 is the new record
    ASSERT_EQ(1u, m_host->downloads().size());
    EXPECT_EQ(std::string(kBase) + "/files/new.mp3", m_host->downloads()[0].url);
}

TEST_F(CardAudioList, UnusableAnswersLeaveTheTablesAlone) {
    struct Case {
        const char* name;
        bool resource;
        const char* body;
        const char* failureLine;
        bool parseError;
    };
    // nested deeper than a recursive parse survives
    const std::string deep(300000, '[');
    // The cases below keep c_str() pointers into deep, deepCard and deepResource, so these strings
    // must stay alive and unchanged until the loop ends.
    const std::string deepCard = R"({"success":true,"data":{"cardId":"ABC-02","audios":)" + deep;
    const std::string deepResource =
        R"({"success":true,"data":{"resourceId":"ABC-02","audios":)" + deep;
    // parseError is true where the text is not valid JSON, and false where it parses but its
    // content is refused. The expected failure text differs between the two endpoints, and both
    // kinds of failure log the same one.
    const Case cases[] = {
        {"card answer nested 300,000 deep", false, deep.c_str(), "------------> 服务器错误\n",
         true},
        {"card answer nested deep in its audios", false, deepCard.c_str(),
         "------------> 服务器错误\n", true},
        {"resource answer nested 300,000 deep", true, deep.c_str(), "------------> 检查更新失败",
         true},
        {"resource answer nested deep in its audios", true, deepResource.c_str(),
         "------------> 检查更新失败", true},
        {"card answer that is not JSON", false, "<html>busy</html>", "------------> 服务器错误\n",
         true},
        {"card answer with success false", false, R"({"success":false,"code":"E","msg":"x"})",
         "------------> 服务器错误\n", false},
        {"card answer with success as text", false,
         R"({"success":"true","data":{"cardId":"ABC-02","audios":[]}})",
         "------------> 服务器错误\n", false},
        {"card answer without data", false, R"({"success":true})", "------------> 服务器错误\n",
         false},
        {"card answer whose data lacks the id", false,
         R"({"success":true,"data":{"audios":[{"attUrl":"/x.mp3","md5":"m"}]}})",
         "------------> 服务器错误\n", false},
        {"resource answer that is not JSON", true, "{", "------------> 检查更新失败", true},
        {"resource answer with success false", true, R"({"success":false})",
         "------------> 检查更新失败", false},
        {"resource answer whose id is a number", true,
         R"({"success":true,"data":{"resourceId":7,"descAudio":[]}})", "------------> 检查更新失败",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // The group selects the endpoint, so one card id and one number can serve both kinds of
        // answer.
        const char* group = c.resource ? "animal" : "ABC";
        addCard("ABC-02", group, 102);
        ASSERT_TRUE(DataTableCardAudio::instance()->insert(audio("row-1", "ABC-02", "old.mp3")));
        answer(c.resource ? kResourcePath : kCardPath, 102, c.body);
        WumbleMainScene::scanCard(102);
        settle();
        EXPECT_EQ(1, logCount(std::string("E/main: ") + c.failureLine));
        // A body that parses but is refused must not log a parser error, so the count is 0 there
        // and 1 for broken text.
        EXPECT_EQ(c.parseError ? 1 : 0, logCount("GetParseError "));
        const auto rows = stored("ABC-02");
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ("row-1", rows[0].id);
        EXPECT_EQ("false", freshness("ABC-02").value);
        // The old row stays in the table but is not played in place of the failed answer.
        EXPECT_TRUE(played().empty());
        EXPECT_TRUE(m_host->downloads().empty());
        EXPECT_EQ(1u, requests().size());
    }
}

TEST_F(CardAudioList, ACardAnswerWithoutAnAudioListSilencesTheCardForTheProcess) {
    addCard("ABC-02", "ABC", 102);
    // A success with the right id but no audios member. This is not the same as an empty array,
    // which lets the flow go on and stamps the card.
    answer(kCardPath, 102, R"({"success":true,"data":{"cardId":"ABC-02"}})");
    WumbleMainScene::scanCard(102);
    settle();
    EXPECT_EQ(0, logCount("Audio Size Is"));  // the flow stops at the answer
    WumbleMainScene::scanCard(102);
    settle();
    // The second scan finds an empty list in memory and stops there. That entry takes precedence
    // over the "false" row, which by itself would have led to a second request.
    EXPECT_EQ(1, logCount("---------> Audio Size Is 0 \n"));
    EXPECT_EQ(1u, requests().size());
    EXPECT_EQ("false", freshness("ABC-02").value);
    EXPECT_TRUE(played().empty());
}

TEST_F(CardAudioList, AnEmptyListIsLoggedAndPlaysNothing) {
    for (bool resource : {false, true}) {
        SCOPED_TRACE(resource ? "resource answer" : "card answer");
        restart();
        addCard("ABC-02", resource ? "animal" : "ABC", 102);
        if (resource) {
            // A resource answer may leave out all its lists and still count, whereas a card answer
            // needs an audios array, if only an empty one.
            answer(kResourcePath, 102, R"({"success":true,"data":{"resourceId":"ABC-02"}})");
        } else {
            answer(kCardPath, 102, cardAnswer("ABC-02", {}));
        }
        WumbleMainScene::scanCard(102);
        settle();
        EXPECT_EQ(1, logCount("---------> Audio Size Is 0 \n"));
        // a card answer leaves an empty entry; after a resource answer the store is read
        EXPECT_EQ(resource ? 1 : 0, logCount("------------ ABC-02: 0 \n"));
        // An empty list is a valid result, so the card is stamped like any other.
        EXPECT_EQ("true", freshness("ABC-02").value);
        EXPECT_TRUE(played().empty());
    }
}

TEST_F(CardAudioList, AnEmptyAnswerThatCannotBeStampedDoesNotAskAgainForever) {
    addCard("ABC-02", "animal", 102);
    answer(kResourcePath, 102, R"({"success":true,"data":{"resourceId":"ABC-02"}})");
    // Holding the reply opens a gap between the request and its answer, in which the table can be
    // dropped.
    m_host->holdReplies(true);
    WumbleMainScene::scanCard(102);
    settle();
    ASSERT_EQ(1u, m_host->heldReplies());
    // Without this table the answer cannot be stamped, so the freshness check after it cannot find
    // "true". The flow has to end without relying on that row, or it would send one request after
    // another.
    ASSERT_TRUE(DataBase::instance()->exec("DROP TABLE table_key_value"));
    // Holding is switched off before the release, so a reply to any further request would come
    // through as well and show up in the count.
    m_host->holdReplies(false);
    m_host->releaseReplies();
    settle();  // fails the test if the flow keeps asking
    EXPECT_EQ(1, logCount("---------> Audio Size Is 0 \n"));
    EXPECT_EQ(1u, requests().size());
}

TEST_F(CardAudioList, AnAnswerForAnotherCardIsStoredUnderItsIdAndDoesNotScanAgain) {
    addCard("ABC-02", "ABC", 102);
    // The number scanned belongs to ABC-02, but the answer names ABC-99.
    answer(kCardPath, 102, cardAnswer("ABC-99", {"/files/other.mp3"}));
    serveFile("files/other.mp3");
    WumbleMainScene::scanCard(102);
    settle();  // fails the test if the flow keeps asking

    EXPECT_EQ(1, logCount("-------> Answer CardId ABC-99 Is Not Scanned CardId ABC-02 \n"));
    EXPECT_EQ(1u, requests().size());
    EXPECT_EQ(1, static_cast<int>(scannedNumbers().size()));
    EXPECT_EQ(1u, stored("ABC-99").size());
    EXPECT_EQ("true", freshness("ABC-99").value);
    // The scanned card got no list of its own, so it stays "false" while the card named in the
    // answer is stamped.
    EXPECT_EQ("false", freshness("ABC-02").value);
    EXPECT_TRUE(m_host->downloads().empty());
    EXPECT_TRUE(played().empty());

    // the next scan asks again and is answered from the response cache, once
    WumbleMainScene::scanCard(102);
    settle();
    EXPECT_EQ(1u, requests().size());
    // The total is now 2, so the cached body went through the same handling again, though no
    // further request was sent.
    EXPECT_EQ(2, logCount("Is Not Scanned CardId ABC-02"));
}

TEST_F(CardAudioList, WithoutAConnectionAnUnlistedCardPlaysTheOfflineTipsManaged) {
    const int offlineCodes[] = {0, 7};  // not connected, not known
    for (int code : offlineCodes) {
        SCOPED_TRACE(code);
        restart();
        addCard("ABC-07", "ABC", 107);
        // Gives the first card a fresh list and a local file, so it plays without a request and
        // there is something to interrupt.
        storeFreshList("ABC-07", {audio("a-1", "ABC-07", "abc07.mp3")});
        const std::string file = recordFile("abc07.mp3");
        addCard("ABC-02", "ABC", 102);
        WumbleMainScene::scanCard(107);
        const int playing = audioIdOf(file);
        // Checked without a settle, as playback starts within scanCard. If nothing were playing
        // here, the later check that it stopped would prove nothing.
        ASSERT_TRUE(isPlaying(playing));

        setConnectivity(code);
        WumbleMainScene::scanCard(102);
        settle();
        // The scan made offline stops the earlier sound as well as starting the tip.
        EXPECT_FALSE(isPlaying(playing));
        EXPECT_EQ((std::vector<std::string>{file, "offlineTips.mp3"}), played());
        EXPECT_EQ(1u, PlayManager::managedCount());
        EXPECT_TRUE(requests().empty());
        // No freshness row is made for the card, not even a "false" one, so being offline leaves
        // no trace in the table.
        EXPECT_TRUE(freshness("ABC-02").key.empty());
    }
}

}  // namespace
