/*
 * Checks a table of text values by key, and how one stored text is read as a bool, an integer or a
 * real number. Records are built in memory for the conversion tests, while the others go through
 * set and get, with direct SQL where a row must hold something set would not write. The time of a
 * record is set by the table when it stores, so the date given by a caller has no effect.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "StoreTest.h"
#include "store/DataTableKeyValue.h"

namespace {

class DataTableKeyValueTest : public StoreTest {
protected:
    DataTableKeyValue* m_table = DataTableKeyValue::instance();
};

TEST_F(DataTableKeyValueTest, ValuesReadAsTheirTypes) {
    // Just the exact text "true" is true, so neither "TRUE" nor "1" counts. Numbers use the
    // leading part: "42abc" gives 42, and -3.75 is cut to -3 as an integer. 1700000000123 is too
    // big for an int and stops at 2147483647, while the long keeps it whole.
    struct Case {
        const char* value;
        bool boolean;
        int integer;
        long longValue;
        double real;
    } cases[] = {
        {"true", true, 0, 0, 0.0},
        {"TRUE", false, 0, 0, 0.0},
        {"True", false, 0, 0, 0.0},
        {"1", false, 1, 1, 1.0},
        {"", false, 0, 0, 0.0},
        {"42abc", false, 42, 42, 42.0},
        {"-3.75", false, -3, -3, -3.75},
        {"1700000000123", false, 2147483647, 1700000000123, 1.700000000123e12},
    };
    for (const auto& c : cases) {
        DataKeyValueInfo record("k", std::string(c.value), 0);
        EXPECT_EQ(c.boolean, record.getBooleanValue()) << c.value;
        EXPECT_EQ(c.integer, record.getIntValue()) << c.value;
        EXPECT_EQ(c.longValue, record.getLongValue()) << c.value;
        EXPECT_DOUBLE_EQ(c.real, record.getDoubleValue()) << c.value;
        EXPECT_FLOAT_EQ(static_cast<float>(c.real), record.getFloatValue()) << c.value;
    }
}

TEST_F(DataTableKeyValueTest, ConstructorsAndJsonText) {
    EXPECT_EQ("true", DataKeyValueInfo("k", true, 5).value);
    EXPECT_EQ("false", DataKeyValueInfo("k", false, 5).value);
    // C++ prefers turning a char pointer into a bool over building a std::string, so without its
    // own handling a literal would be stored as "true".
    EXPECT_EQ("later", DataKeyValueInfo("k", "later", 5).value) << "a literal is a text";
    EXPECT_EQ("{\"key\": \"WumbleCardCheckUpdate\", \"value\": \"true\", \"date\": 1700000000}",
              DataKeyValueInfo("WumbleCardCheckUpdate", true, 1700000000).toJson());
    DataKeyValueInfo none;
    EXPECT_EQ("", none.key);
    EXPECT_EQ(0, none.date);
}

TEST_F(DataTableKeyValueTest, GetOfAMissingKeyIsADefaultRecord) {
    DataKeyValueInfo missing = m_table->get("CheckoutCardAudioUpdatec1");
    EXPECT_EQ("", missing.key);
    EXPECT_EQ("", missing.value);
    EXPECT_EQ(0, missing.date);
}

TEST_F(DataTableKeyValueTest, SetInsertsThenChangesInPlaceStampingTheCurrentTime) {
    // Clock readings on both sides of the call bracket the stored time, which rules out the 12345
    // passed in.
    long before = static_cast<long>(std::time(nullptr));
    ASSERT_TRUE(m_table->set(DataKeyValueInfo("WumbleCardCheckUpdate", false, 12345)));
    long after = static_cast<long>(std::time(nullptr));
    DataKeyValueInfo stored = m_table->get("WumbleCardCheckUpdate");
    EXPECT_EQ("WumbleCardCheckUpdate", stored.key);
    EXPECT_EQ("false", stored.value);
    EXPECT_GE(stored.date, before);
    EXPECT_LE(stored.date, after);

    // Sets the date back to 1, since otherwise the stamp of the first set would satisfy the check
    // below even if the second set left the date alone.
    ASSERT_TRUE(DataBase::instance()->exec("UPDATE table_key_value SET date=1 WHERE _key=?",
                                           {"WumbleCardCheckUpdate"}));
    ASSERT_TRUE(m_table->set(DataKeyValueInfo("WumbleCardCheckUpdate", true, 99)));
    stored = m_table->get("WumbleCardCheckUpdate");
    EXPECT_TRUE(stored.getBooleanValue());
    EXPECT_GE(stored.date, before) << "the record's own date is ignored";
    EXPECT_EQ(1u, rawQuery("SELECT * FROM table_key_value").size());

    // A key with both kinds of quotes is stored and found unchanged, as a second row beside the
    // first.
    ASSERT_TRUE(m_table->set(DataKeyValueInfo("CheckoutCardAudioUpdatec'1\"", true, 0)));
    EXPECT_EQ("true", m_table->get("CheckoutCardAudioUpdatec'1\"").value);
    EXPECT_EQ(2u, rawQuery("SELECT * FROM table_key_value").size());
}

TEST_F(DataTableKeyValueTest, DatePastTheYear2038ReadsBack) {
    ASSERT_TRUE(DataBase::instance()->exec("INSERT INTO table_key_value VALUES(?, ?, ?)",
                                           {"k", "v", 4102444800LL}));
    // 4102444800 is above 2147483647, so reading the column as a 32-bit integer would lose the
    // value.
    EXPECT_EQ(4102444800L, m_table->get("k").date);
}

}  // namespace
