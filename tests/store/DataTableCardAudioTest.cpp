/*
 * Checks how audio rows are stored, listed by card, updated and removed, working through the one
 * shared table object that the fixture keeps. Each test writes its rows first and reads them back
 * through the same object, so the results come from the database and not from the records in hand.
 * Column checks need watchUpdates after the insert and before the update whose writes updatesSeen
 * then reports.
 */
#include <gtest/gtest.h>

#include "StoreTest.h"
#include "store/DataTableCard.h"
#include "store/DataTableCardAudio.h"

namespace {

class DataTableCardAudioTest : public StoreTest {
protected:
    const DataTableCardAudio* m_audio = DataTableCardAudio::instance();
};

TEST_F(DataTableCardAudioTest, JsonText) {
    EXPECT_EQ(
        "{ \"id\": \"\", \"cardId\": \"\", \"fileUrl\": \"\", \"fileMd5\": \"\", \"audioType\": 0 "
        "}",
        DataCardAudioInfo().toJson());
    EXPECT_EQ(
        "{ \"id\": \"a1\", \"cardId\": \"c1\", \"fileUrl\": \"http://x/a.mp3\", \"fileMd5\": "
        "\"m\", \"audioType\": 1 }",
        DataCardAudioInfo("a1", "c1", "http://x/a.mp3", "m", DataCardAudioInfo::AdditionalSound)
            .toJson());
}

TEST_F(DataTableCardAudioTest, ListIsAlwaysFilteredByCard) {
    ASSERT_TRUE(
        m_audio->insert(DataCardAudioInfo("a1", "c1", "u1", "m1", DataCardAudioInfo::MainAudio)));
    ASSERT_TRUE(
        m_audio->insert(DataCardAudioInfo("a2", "c2", "u2", "m2", DataCardAudioInfo::MainAudio)));
    ASSERT_TRUE(m_audio->insert(
        DataCardAudioInfo("a3", "c1", "u3", "m3", DataCardAudioInfo::AdditionalSound)));
    ASSERT_TRUE(
        m_audio->insert(DataCardAudioInfo("a4", "", "u4", "m4", DataCardAudioInfo::MainAudio)));

    // The rows for c2 and for the empty card id are stored among those of c1 and have to stay out
    // of the result.
    auto c1 = m_audio->list("c1");
    ASSERT_EQ(2u, c1.size());
    EXPECT_EQ("a1", c1[0].id);
    EXPECT_EQ("a3", c1[1].id);
    EXPECT_EQ(DataCardAudioInfo::AdditionalSound, c1[1].audioType);
    EXPECT_EQ("u3", c1[1].fileUrl);
    // An empty card id is a value to match here, not a request for everything: it finds a4 alone
    // out of four rows.
    ASSERT_EQ(1u, m_audio->list("").size());
    EXPECT_EQ("a4", m_audio->list("")[0].id);
    EXPECT_TRUE(m_audio->list("c9").empty());
}

TEST_F(DataTableCardAudioTest, AudioOutlivesItsCard) {
    ASSERT_TRUE(DataTableCard::instance()->insert(DataCardInfo("c1", "animal", 5, "", "")));
    ASSERT_TRUE(
        m_audio->insert(DataCardAudioInfo("a1", "c1", "u1", "m1", DataCardAudioInfo::MainAudio)));
    // Removing a card does not cascade to its audio, so code that wants those rows gone has to
    // remove them itself.
    ASSERT_TRUE(DataTableCard::instance()->remove("c1"));
    EXPECT_EQ(1u, m_audio->list("c1").size());
}

TEST_F(DataTableCardAudioTest, TypeChangeWritesOnlyTheType) {
    DataCardAudioInfo audio("a1", "c1", "u1", "m1", DataCardAudioInfo::MainAudio);
    ASSERT_TRUE(m_audio->insert(audio));
    watchUpdates("table_card_audio", {"cardId", "fileUrl", "fileMd5", "audioType"});
    EXPECT_TRUE(m_audio->update(audio));
    // An update with nothing to change still reports success, yet it leaves no trace in the watch,
    // not even the "*" entry.
    EXPECT_TRUE(updatesSeen().empty());

    audio.audioType = DataCardAudioInfo::AdditionalSound;
    EXPECT_TRUE(m_audio->update(audio));
    EXPECT_EQ((std::vector<std::string>{"*", "audioType"}), updatesSeen());
    EXPECT_EQ(DataCardAudioInfo::AdditionalSound, m_audio->find("a1").audioType);

    EXPECT_FALSE(
        m_audio->update(DataCardAudioInfo("a2", "c1", "u", "m", DataCardAudioInfo::MainAudio)));
    EXPECT_TRUE(m_audio->find("a2").id.empty());
    EXPECT_TRUE(m_audio->remove("a1"));
    EXPECT_TRUE(m_audio->find("a1").id.empty());
}

}  // namespace
