/*
 * Checks cards, their groups and the pairing of cards with downloaded cover files, all against a
 * real database. Rows go in through the table singletons and come back through find, list or
 * listWithCovers, and the order of insertion matters because several tests expect lists in that
 * order. The cover test uses the simple one-by-one look-ups as its yardstick for the combined
 * query. Update tests start the watch after their inserts, so that it reports just the columns
 * written by the update in question.
 */
#include <gtest/gtest.h>

#include "StoreTest.h"
#include "store/DataTableCard.h"
#include "store/DataTableCardBatch.h"
#include "store/DataTableFile.h"

namespace {

class DataTableCardTest : public StoreTest {
protected:
    const DataTableCard* m_cards = DataTableCard::instance();
    const DataTableCardBatch* m_groups = DataTableCardBatch::instance();
};

// Reduces cards to their ids in list order, so one comparison checks membership, order and
// duplicates together.
std::vector<std::string> ids(const std::vector<DataCardInfo>& cards) {
    std::vector<std::string> result;
    for (const auto& card : cards) {
        result.push_back(card.id);
    }
    return result;
}

TEST_F(DataTableCardTest, RecordsAndJsonText) {
    DataCardInfo none;
    // The tag number of an empty record is -1, which is also what a failed look-up by tag number
    // hands back.
    EXPECT_EQ(-1, none.rfid);
    EXPECT_EQ(
        "{ \"id\": \"\", \"batchId\": \"\", \"rfid\": -1, \"coverFileUrl\": \"\", "
        "\"coverFileMd5\": \"\" }",
        none.toJson());
    EXPECT_EQ(
        "{ \"id\": \"c1\", \"batchId\": \"animal\", \"rfid\": 305419896, \"coverFileUrl\": "
        "\"http://x/c1.png\", \"coverFileMd5\": \"ab\" }",
        DataCardInfo("c1", "animal", 305419896, "http://x/c1.png", "ab").toJson());
    EXPECT_EQ("{ \"id\": \"earth\", \"synopsis\": \"the \"blue\" one\" }",
              DataCardBatchInfo("earth", "the \"blue\" one").toJson());
    // The count and both ends of the group list are fixed here, so adding a group or moving the
    // first or last one fails this test, while a swap in the middle does not.
    ASSERT_EQ(9u, DataCardBatchInfo::s_batchIdList.size());
    EXPECT_EQ("animal", DataCardBatchInfo::s_batchIdList.front());
    EXPECT_EQ("animalEn", DataCardBatchInfo::s_batchIdList.back());
}

TEST_F(DataTableCardTest, FindByTagNumberWantsExactlyOneCard) {
    ASSERT_TRUE(m_cards->insert(DataCardInfo("c1", "animal", 11, "http://x/1.png", "m1")));
    ASSERT_TRUE(m_cards->insert(DataCardInfo("c2", "animal", 22, "", "")));
    ASSERT_TRUE(m_cards->insert(DataCardInfo("c3", "earth", 22, "", "")));
    // The lowest int is spelled as a subtraction because 2147483648 does not fit an int, so the
    // minus sign would be applied to a wider type. It shows that negative tag numbers are stored
    // and found like others.
    ASSERT_TRUE(m_cards->insert(DataCardInfo("c4", "earth", -2147483647 - 1, "", "")));

    // Tag 22 belongs to both c2 and c3, so the answer is an empty record and not either of them.
    // Tags 33 and -1 belong to no card and give the same empty record, so a caller cannot tell
    // "none" from "several".
    struct Case {
        int rfid;
        const char* expectedId;
    } cases[] = {{11, "c1"}, {22, ""}, {33, ""}, {-1, ""}, {-2147483647 - 1, "c4"}};
    for (const auto& c : cases) {
        DataCardInfo found = m_cards->find(c.rfid);
        EXPECT_EQ(c.expectedId, found.id) << c.rfid;
        if (found.id.empty()) {
            EXPECT_EQ(-1, found.rfid);
        }
    }
    DataCardInfo c1 = m_cards->find(11);
    EXPECT_EQ(DataCardInfo("c1", "animal", 11, "http://x/1.png", "m1").toJson(), c1.toJson());
    EXPECT_EQ("c3", m_cards->find("c3").id);
    EXPECT_TRUE(m_cards->find("c9").id.empty());

    // Whether a tag is ambiguous is decided by the rows present at each look-up: with c3 gone, 22
    // leads to c2.
    ASSERT_TRUE(m_cards->remove("c3"));
    EXPECT_EQ("c2", m_cards->find(22).id) << "the tag is one card's again";
}

// One statement for a group's cards and their covers finds what a look-up of each cover by
// its URL finds: the first of several rows, none for a card without a picture (not even a
// row without a URL), none for a cover not on the device.
TEST_F(DataTableCardTest, ListWithCoversFindsWhatEachCoversLookUpFinds) {
    auto* files = DataTableFile::instance();
    auto file = [](const char* id, const char* url, const char* name) {
        DataFileInfo record;
        record.fileId = id;
        record.sourceUrl = url;
        record.fileName = name;
        record.fileMd5 = std::string("md5-") + id;
        return record;
    };
    // f2 goes in before f1 with the same URL, so "first" has to mean first stored: ordering by id
    // would pick f1.
    ASSERT_TRUE(files->insert(file("f2", "http://x/a.png", "a2.png")));
    ASSERT_TRUE(files->insert(file("f1", "http://x/a.png", "a1.png")));
    // This row has an empty URL, and so has card c1. A plain join on equal URLs would pair the
    // two, which must not happen.
    ASSERT_TRUE(files->insert(file("f3", "", "nameless.png")));
    ASSERT_TRUE(files->insert(file("f4", "http://x/q.png?\"1\"", "q.png")));
    ASSERT_TRUE(files->insert(file("f5", "http://x/other.png", "other.png")));
    // The ids are deliberately out of order, so a query that sorted by id, or let the join reorder
    // the cards, would not match the plain list.
    const DataCardInfo cards[] = {
        {"c5", "animal", 5, "http://x/a.png", "m"},
        {"c1", "animal", 1, "", ""},
        {"c3", "earth", 3, "http://x/other.png", "m"},
        {"c4", "animal", 4, "http://x/q.png?\"1\"", ""},
        {"c2", "animal", 2, "http://x/missing.png", "m"},
        {"c6", "animal", 6, "http://x/a.png", ""},
    };
    for (const auto& card : cards) {
        ASSERT_TRUE(m_cards->insert(card));
    }
    // Builds the expected pairs with one look-up per cover and compares whole records as text. The
    // group astronomy has no cards, so both sides have to be empty there.
    for (const char* group : {"animal", "earth", "astronomy"}) {
        std::vector<std::string> expected;
        for (const auto& card : m_cards->list(group)) {
            // The URL is tested for emptiness first because f3 is stored with an empty one and
            // could otherwise be found as the cover.
            const DataFileInfo cover = card.coverFileUrl.empty()
                                           ? DataFileInfo()
                                           : files->findBySourceUrl(card.coverFileUrl);
            expected.push_back(card.toJson() + " " + cover.toJson());
        }
        std::vector<std::string> listed;
        for (const auto& [card, cover] : m_cards->listWithCovers(group)) {
            listed.push_back(card.toJson() + " " + cover.toJson());
        }
        EXPECT_EQ(expected, listed) << group;
    }
    const auto animal = m_cards->listWithCovers("animal");
    ASSERT_EQ(5u, animal.size());
    // The comparison above would also pass if both ways made the same mistake, so the covers are
    // named outright. The cards come as c5, c1, c4, c2, c6: c5 and c6 share f2, c4 has f4, c1 has
    // no picture and the picture of c2 is not stored.
    const char* coverIds[] = {"f2", "", "f4", "", "f2"};
    for (size_t i = 0; i < animal.size(); ++i) {
        EXPECT_EQ(coverIds[i], animal[i].second.fileId) << animal[i].first.id;
    }
}

// The scan's look-ups run statements compiled once: a later look-up compiles nothing.
TEST_F(DataTableCardTest, LookUpsOfATagNumberAndAFileCompileNothingAfterTheFirst) {
    ASSERT_TRUE(m_cards->insert(DataCardInfo("c1", "animal", 11, "", "")));
    ASSERT_TRUE(m_cards->insert(DataCardInfo("c2", "animal", 22, "", "")));
    auto* files = DataTableFile::instance();
    EXPECT_EQ("c1", m_cards->find(11).id);
    files->findBySourceUrl("http://x/1.mp3");
    // Both kinds of look-up have to run once before the count is taken, otherwise the first use of
    // either would raise it and fail the comparison below. A look-up that finds nothing must not
    // compile anything either.
    const size_t compiled = DataBase::instance()->compiledStatements();
    EXPECT_EQ("c2", m_cards->find(22).id);
    EXPECT_TRUE(m_cards->find(33).id.empty());
    files->findBySourceUrl("http://x/2.mp3");
    EXPECT_EQ(compiled, DataBase::instance()->compiledStatements());
}

TEST_F(DataTableCardTest, ListFiltersByGroupOnlyWhenOneIsGiven) {
    for (const auto& [id, group] : std::vector<std::pair<const char*, const char*>>{
             {"c5", "animal"}, {"c1", "earth"}, {"c3", "animal"}, {"c2", "ABC"}}) {
        ASSERT_TRUE(m_cards->insert(DataCardInfo(id, group, 0, "", "")));
    }
    // An empty group switches the filter off, and the rows then come in the order they were
    // stored, not by id or group.
    EXPECT_EQ((std::vector<std::string>{"c5", "c1", "c3", "c2"}), ids(m_cards->list("")));
    EXPECT_EQ((std::vector<std::string>{"c5", "c3"}), ids(m_cards->list("animal")));
    EXPECT_TRUE(m_cards->list("astronomy").empty());
}

TEST_F(DataTableCardTest, UpdateWritesOnlyChangedColumns) {
    ASSERT_TRUE(m_cards->insert(DataCardInfo("c1", "animal", 11, "http://x/1.png", "m1")));
    watchUpdates("table_card", {"batchId", "rfid", "coverFileUrl", "coverFileMd5"});

    EXPECT_TRUE(m_cards->update(DataCardInfo("c1", "animal", 11, "http://x/1.png", "m1")));
    EXPECT_TRUE(updatesSeen().empty());

    // The record passed in is complete, but batchId is the one field that differs from the stored
    // row, so it is the one column written.
    EXPECT_TRUE(m_cards->update(DataCardInfo("c1", "earth", 11, "http://x/1.png", "m1")));
    EXPECT_EQ((std::vector<std::string>{"*", "batchId"}), updatesSeen());
    EXPECT_EQ((std::vector<std::string>{"c1"}), ids(m_cards->list("earth")));
    EXPECT_TRUE(m_cards->list("animal").empty());

    EXPECT_FALSE(m_cards->update(DataCardInfo("c2", "earth", 12, "", "")));
    EXPECT_TRUE(m_cards->find("c2").id.empty()) << "an update never inserts";
}

TEST_F(DataTableCardTest, InsertOrUpdateStoresANewCardAndRewritesAStoredOneInPlace) {
    ASSERT_TRUE(m_cards->insertOrUpdate(DataCardInfo("c1", "earth", 11, "http://x/1.png", "m1")));
    EXPECT_EQ((std::vector<std::string>{"c1"}), ids(m_cards->list("earth")));

    // Every field except the id differs from the stored card, so a column left out of the rewrite
    // would show its old value. The single row at the end rules out a second copy.
    ASSERT_TRUE(m_cards->insertOrUpdate(DataCardInfo("c1", "ABC", 12, "http://x/2.png", "m2")));
    const DataCardInfo moved = m_cards->find("c1");
    EXPECT_EQ(moved.batchId, "ABC");
    EXPECT_EQ(moved.rfid, 12);
    EXPECT_EQ(moved.coverFileUrl, "http://x/2.png");
    EXPECT_EQ(moved.coverFileMd5, "m2");
    EXPECT_EQ(m_cards->list("").size(), 1u);
}

TEST_F(DataTableCardTest, GroupsStoreFindAndUpdate) {
    ASSERT_TRUE(m_groups->insert(DataCardBatchInfo("animal", "")));
    ASSERT_TRUE(m_groups->insert(DataCardBatchInfo("earth", "our planet")));
    watchUpdates("table_card_batch", {"synopsis"});

    EXPECT_TRUE(m_groups->update(DataCardBatchInfo("earth", "our planet")));
    EXPECT_TRUE(updatesSeen().empty());
    EXPECT_TRUE(m_groups->update(DataCardBatchInfo("animal", "all the animals")));
    EXPECT_EQ((std::vector<std::string>{"*", "synopsis"}), updatesSeen());

    // The changed group keeps its place ahead of earth, so an update does not move a row in the
    // list.
    auto groups = m_groups->list();
    ASSERT_EQ(2u, groups.size());
    EXPECT_EQ("all the animals", groups[0].synopsis);
    EXPECT_EQ("earth", groups[1].id);
    EXPECT_EQ("our planet", m_groups->find("earth").synopsis);
    EXPECT_TRUE(m_groups->remove("earth"));
    EXPECT_TRUE(m_groups->find("earth").id.empty());
    // Listing after the drop gives an empty list, and init can be called again on the table
    // afterwards.
    EXPECT_TRUE(m_groups->drop());
    EXPECT_TRUE(m_groups->list().empty());
    EXPECT_TRUE(m_groups->init());
}

}  // namespace
