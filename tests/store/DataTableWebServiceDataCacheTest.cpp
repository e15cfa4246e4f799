/*
 * Exercises the table of cached web answers through its singleton, on the empty database that the
 * fixture opens before each test. Records carry an id, but look-ups, updates and removals all go
 * by URL, so the tests probe what happens when a URL has one row, several or none. Raw SQL counts
 * the rows left behind, and triggers show which columns an update really wrote.
 */
#include <gtest/gtest.h>

#include "StoreTest.h"
#include "store/DataTableWebServiceDataCache.h"

namespace {

class DataTableWebServiceDataCacheTest : public StoreTest {
protected:
    DataTableWebServiceDataCache* m_cache = DataTableWebServiceDataCache::instance();
};

TEST_F(DataTableWebServiceDataCacheTest, JsonText) {
    EXPECT_EQ("{\"id\": \"i\", \"url\": \"u\", \"res\": \"{}\", \"date\": 7}",
              DataWebServiceDataCacheInfo("i", "u", "{}", 7).toJson());
}

TEST_F(DataTableWebServiceDataCacheTest, FindWantsExactlyOneRowPerUrl) {
    const std::string answer = "{\"success\": true, \"msg\": \"it's ok\", \"data\": [1, 2]}";
    ASSERT_TRUE(m_cache->insert(
        DataWebServiceDataCacheInfo("i1", "/api/card/app/get.do?id=1", answer, 10)));
    // Both inserts succeed because only the ids have to differ here. The shared URL then makes
    // find return a default record and update return false, while remove deletes both rows: three
    // stored, one left.
    ASSERT_TRUE(m_cache->insert(DataWebServiceDataCacheInfo("i2", "/dup", "a", 11)));
    ASSERT_TRUE(m_cache->insert(DataWebServiceDataCacheInfo("i3", "/dup", "b", 12)));

    DataWebServiceDataCacheInfo found = m_cache->find("/api/card/app/get.do?id=1");
    EXPECT_EQ("i1", found.id);
    EXPECT_EQ(answer, found.res);
    EXPECT_EQ(10, found.date);
    EXPECT_TRUE(m_cache->find("/dup").id.empty());
    EXPECT_FALSE(m_cache->update(DataWebServiceDataCacheInfo("x", "/dup", "c", 13)));
    EXPECT_TRUE(m_cache->find("/none").id.empty());

    EXPECT_TRUE(m_cache->remove("/dup"));
    EXPECT_EQ(1u, rawQuery("SELECT * FROM table_web_service_data_cache").size());
}

TEST_F(DataTableWebServiceDataCacheTest, UpdateLocatesByUrlAndWritesTheStoredRow) {
    ASSERT_TRUE(m_cache->insert(DataWebServiceDataCacheInfo("i1", "/u", "old", 10)));
    // Watching starts after the insert, and the triggers react to UPDATE alone.
    watchUpdates("table_web_service_data_cache", {"id", "url", "res", "date"});

    // With res and date equal to the stored row, update answers true without running an UPDATE on
    // it; the differing id does not count as a change.
    EXPECT_TRUE(m_cache->update(DataWebServiceDataCacheInfo("other", "/u", "old", 10)));
    EXPECT_TRUE(updatesSeen().empty());
    EXPECT_TRUE(m_cache->update(DataWebServiceDataCacheInfo("other", "/u", "old", 20)));
    // Going from 10 to 20 sets the date column alone, giving one "*" for the row and one "date".
    EXPECT_EQ((std::vector<std::string>{"*", "date"}), updatesSeen());
    EXPECT_TRUE(m_cache->update(DataWebServiceDataCacheInfo("other", "/u", "new", 30)));

    DataWebServiceDataCacheInfo found = m_cache->find("/u");
    EXPECT_EQ("i1", found.id) << "the stored row keeps its id";
    EXPECT_EQ("new", found.res);
    EXPECT_EQ(30, found.date);

    EXPECT_FALSE(m_cache->update(DataWebServiceDataCacheInfo("i9", "/missing", "r", 1)));
    EXPECT_EQ(1u, rawQuery("SELECT * FROM table_web_service_data_cache").size());
}

}  // namespace
