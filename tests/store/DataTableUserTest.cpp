/*
 * Checks the table of accounts: which user is signed in, which columns an update writes, and how
 * the session token is kept. Callers hand over and receive the token in clear, while the column
 * holds a sealed text, so the tests look at the raw column, the database file and the log as well
 * as the table's own answers. Sealing needs a key from the KeyStore, and pointing it at another
 * folder is how the tests change or withhold that key. A token that cannot be opened costs the
 * user the token but not the account.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "StoreTest.h"
#include "engine/core/Log.h"
#include "kits/KeyStore.h"
#include "store/DataBase.h"
#include "store/DataTableUser.h"
#include "support/TestEnvironment.h"

namespace {

class DataTableUserTest : public StoreTest {
protected:
    // Makes a user whose fields all derive from the id, so mixed-up rows show. Sex 1 and WeChat
    // differ from the defaults of an empty record, so a column that was not stored would be
    // noticed.
    static DataUserInfo user(const std::string& userId, bool activation,
                             const std::string& token = "tok-" + std::string(40, 'q')) {
        return DataUserInfo(userId, "name " + userId, "1380000" + userId, 1, "2015-06-01",
                            "head-" + userId, token, DataUserInfo::WeChat, activation);
    }

    // Compares through the JSON text, which holds all nine fields, so one check covers the token
    // and the activation flag too.
    static void expectSameUser(const DataUserInfo& expected, const DataUserInfo& actual) {
        EXPECT_EQ(expected.toJson(), actual.toJson());
    }

    // Reads the column as stored, past the table class, so the result is the sealed text. It is
    // empty unless exactly one row matches. The id is pasted into the SQL, so it must not contain
    // a single quote.
    static std::string storedToken(const std::string& userId) {
        auto rows = rawQuery("SELECT token FROM table_user WHERE userId='" + userId + "'");
        return rows.size() == 1 ? rows[0].at("token") : "";
    }

    // Puts a text into the column without sealing it, which the table's own update would not do. A
    // failed ASSERT here ends just this helper, and the calling test goes on.
    static void storeToken(const std::string& userId, const std::string& stored) {
        ASSERT_TRUE(DataBase::instance()->exec("UPDATE table_user SET token=? WHERE userId=?",
                                               {stored, userId}));
    }

    // Counts lines and not occurrences, so a line that holds the text twice counts once.
    static size_t logLinesContaining(const std::string& text) {
        auto lines = engine::LogBuffer::lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
            return l.find(text) != std::string::npos;
        }));
    }

    const DataTableUser* m_table = DataTableUser::instance();
};

TEST_F(DataTableUserTest, DefaultRecordAndJsonText) {
    DataUserInfo none;
    EXPECT_EQ(2u, none.userSex);
    EXPECT_EQ(DataUserInfo::Phone, none.loginType);
    EXPECT_FALSE(none.activation);
    EXPECT_EQ(
        "{\"userId\": \"\", \"userName\": \"\", \"userBirthday\": \"\", \"userSex\": 2, "
        "\"loginName\": \"\", \"headImg\": \"\", \"token\": \"\", \"loginType\": 0, "
        "\"activation\": 0}",
        none.toJson());
    // The constructor takes the login name third and the birthday fifth, while the JSON text
    // prints them in another order, so the distinct values here catch a swap.
    DataUserInfo someone("u1", "Ann \"A\"", "138", 1, "2015", "f1", "t", DataUserInfo::SinaWeibo,
                         true);
    EXPECT_EQ(
        "{\"userId\": \"u1\", \"userName\": \"Ann \"A\"\", \"userBirthday\": \"2015\", "
        "\"userSex\": 1, \"loginName\": \"138\", \"headImg\": \"f1\", \"token\": \"t\", "
        "\"loginType\": 2, \"activation\": 1}",
        someone.toJson());
}

TEST_F(DataTableUserTest, InsertedUserIsFoundAndListedWithThePlainToken) {
    auto ann = user("u1", true);
    auto bob = user("u2", false);
    // Phone and sex 0 are both stored as zero, which checks that a zero is read back as such and
    // not replaced by the default sex of 2.
    bob.loginType = DataUserInfo::Phone;
    bob.userSex = 0;
    ASSERT_TRUE(m_table->insert(ann));
    ASSERT_TRUE(m_table->insert(bob));
    EXPECT_FALSE(m_table->insert(bob));  // the id is the key

    expectSameUser(ann, m_table->find("u1"));
    expectSameUser(bob, m_table->find("u2"));
    EXPECT_TRUE(m_table->find("u3").userId.empty());
    auto users = m_table->list();
    ASSERT_EQ(2u, users.size());
    expectSameUser(ann, users[0]);
    expectSameUser(bob, users[1]);
    EXPECT_TRUE(m_table->remove("u1"));
    EXPECT_TRUE(m_table->find("u1").userId.empty());
    EXPECT_EQ(1u, m_table->list().size());
}

TEST_F(DataTableUserTest, GetActivationAnswersTheOneFlaggedUser) {
    // Exactly one row with the value 1 means signed in. Two such rows give no user, and the call
    // itself clears both flags, so a getter here can write. A value of 2 is neither counted nor
    // cleared: {2, 0} stays as it is.
    struct Case {
        const char* name;
        std::vector<int> flags;  // activation column of u0, u1, ...
        const char* expected;    // signed-in userId, "" for none
        std::vector<int> flagsAfter;
    } cases[] = {
        {"none flagged", {0, 0}, "", {0, 0}},
        {"one flagged", {0, 1, 0}, "u1", {0, 1, 0}},
        {"two flagged: nobody, and both cleared", {1, 0, 1}, "", {0, 0, 0}},
        {"2 is not signed in", {2, 0}, "", {2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DataBase::instance()->exec("DELETE FROM table_user"));
        for (size_t i = 0; i < c.flags.size(); ++i) {
            std::string userId = "u" + std::to_string(i);
            // Users are inserted signed out and the flag is then written by SQL, because the
            // record's bool could not carry the value 2.
            ASSERT_TRUE(m_table->insert(user(userId, false)));
            ASSERT_TRUE(DataBase::instance()->exec(
                "UPDATE table_user SET activation=? WHERE userId=?", {c.flags[i], userId}));
        }
        DataUserInfo signedIn = m_table->getActivation();
        EXPECT_EQ(c.expected, signedIn.userId);
        if (!signedIn.userId.empty()) {
            EXPECT_TRUE(signedIn.activation);
            EXPECT_EQ(user(c.expected, true).token, signedIn.token);
        }
        std::vector<int> flagsAfter;
        for (const auto& row : rawQuery("SELECT activation FROM table_user ORDER BY userId")) {
            flagsAfter.push_back(std::stoi(row.at("activation")));
        }
        EXPECT_EQ(c.flagsAfter, flagsAfter);
        // The flag of a single record follows the same rule as the sign-in: a stored 2 reads as
        // false.
        EXPECT_EQ(c.flagsAfter[0] == 1, m_table->find("u0").activation);
    }
}

TEST_F(DataTableUserTest, LogoutClearsTheFlagAndSucceedsWithNobodySignedIn) {
    // The table is still empty here, so success means "nobody is signed in now" and not "somebody
    // was signed out".
    EXPECT_TRUE(m_table->logout());
    ASSERT_TRUE(m_table->insert(user("u1", true)));
    ASSERT_TRUE(m_table->insert(user("u2", false)));
    EXPECT_TRUE(m_table->logout());
    EXPECT_TRUE(m_table->getActivation().userId.empty());
    EXPECT_EQ(2u, m_table->list().size());  // accounts stay on the device
    EXPECT_TRUE(m_table->logout());
}

TEST_F(DataTableUserTest, UpdateWritesOnlyTheChangedColumns) {
    ASSERT_TRUE(m_table->insert(user("u1", false)));
    watchUpdates("table_user", {"userName", "loginName", "userSex", "userBirthday", "headImg",
                                "token", "loginType", "activation"});

    // The same token sealed twice gives different texts, so the comparison has to be made on the
    // clear token; comparing the stored texts would rewrite the column each time.
    EXPECT_TRUE(m_table->update(user("u1", false)));
    EXPECT_EQ(std::vector<std::string>{}, updatesSeen()) << "no statement when nothing changed";

    auto changed = user("u1", false, "a-new-token");
    EXPECT_TRUE(m_table->update(changed));
    EXPECT_EQ((std::vector<std::string>{"*", "token"}), updatesSeen());
    expectSameUser(changed, m_table->find("u1"));

    // Empties the record of earlier writes but leaves the watch in place, so the next check shows
    // the second update alone.
    ASSERT_TRUE(DataBase::instance()->exec("DELETE FROM test_updates"));
    changed.userSex = 0;
    changed.headImg = "it's \"new\"";
    changed.activation = true;
    EXPECT_TRUE(m_table->update(changed));
    // The names are expected in alphabetical order after the "*", not in the order the fields were
    // set. One "*" for three columns shows that they were written together.
    EXPECT_EQ((std::vector<std::string>{"*", "activation", "headImg", "userSex"}), updatesSeen());
    expectSameUser(changed, m_table->find("u1"));
    EXPECT_EQ("u1", m_table->getActivation().userId);
}

TEST_F(DataTableUserTest, UpdateOfAnUnknownUserCreatesNothing) {
    EXPECT_FALSE(m_table->update(user("ghost", true)));
    EXPECT_TRUE(m_table->list().empty());
}

TEST_F(DataTableUserTest, TokenNeverReachesTheFileInClear) {
    const std::string token = "eyJhbGciOiJIUzI1NiJ9.session-token-7d1c9e";
    // Covers both ways a token gets written, by insert and by update, and stores one token under
    // two users for the comparisons below.
    ASSERT_TRUE(m_table->insert(user("u1", true, token)));
    ASSERT_TRUE(m_table->update(user("u1", true, token + "-renewed")));
    ASSERT_TRUE(m_table->insert(user("u2", false, token)));

    std::string bytes = databaseFileBytes();
    // Finding a user name in the raw bytes shows that stored text is visible there; without it,
    // not finding the token would prove nothing.
    ASSERT_NE(std::string::npos, bytes.find("name u1")) << "the file holds the rows";
    // The two parts of the token are searched for separately, so a file holding just one of them
    // would still fail.
    EXPECT_EQ(std::string::npos, bytes.find("session-token"));
    EXPECT_EQ(std::string::npos, bytes.find("eyJhbGciOiJIUzI1NiJ9"));

    EXPECT_EQ(token + "-renewed", m_table->getActivation().token);
    EXPECT_EQ(token, m_table->find("u2").token);
    std::string sealed = storedToken("u2");
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix.
    EXPECT_EQ(0u, sealed.rfind("wt1:", 0)) << "versioned form";
    EXPECT_EQ(std::string::npos, sealed.find(token));
    ASSERT_TRUE(m_table->insert(user("u3", false, token)));
    EXPECT_NE(sealed, storedToken("u3")) << "a fresh nonce per write";
    for (const auto& line : engine::LogBuffer::lines()) {
        EXPECT_EQ(std::string::npos, line.find("session-token")) << line;
    }
}

TEST_F(DataTableUserTest, UnreadableTokenReadsAsEmptyAndIsToldOnceWithoutItsContent) {
    const std::string token = "plain-session-token-123456";
    ASSERT_TRUE(m_table->insert(user("u1", true, token)));
    ASSERT_TRUE(m_table->insert(user("u2", false, "other-user-token")));
    // Copied before the loop, because each case below overwrites the column and most of them are
    // cut from this text.
    const std::string sealed = storedToken("u1");
    std::string flipped = sealed;
    // Replaces the middle character with 'A', or with 'B' if it already was 'A', so the text is
    // sure to change while its length stays the same.
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';

    // Each text breaks in a different way. The one from u2 is validly sealed, so rejecting it
    // shows that a sealed token is bound to its account. Dropping 4 characters removes "wt1:", and
    // dropping 8 also removes the first four of the body, which "@@@@" replaces at equal length.
    struct Case {
        const char* name;
        std::string stored;
    } cases[] = {
        {"a changed byte", flipped},
        {"cut short", sealed.substr(0, sealed.size() - 6)},
        {"a plain token from elsewhere", token},
        {"another account's sealed token", storedToken("u2")},
        {"an unknown version", "wt9:" + sealed.substr(4)},
        {"not base64", "wt1:@@@@" + sealed.substr(8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that the count of one below belongs to the text just stored.
        // The same user is reported again for each new text, so remembering the user id alone
        // would not be enough.
        engine::LogBuffer::clear();
        storeToken("u1", c.stored);
        DataUserInfo read = m_table->getActivation();
        EXPECT_EQ("u1", read.userId);
        EXPECT_EQ("", read.token);
        EXPECT_EQ("", m_table->find("u1").token);
        // Listing is the third read of the bad token, after getActivation and find. It must
        // neither drop the user nor add another log line.
        EXPECT_EQ(2u, m_table->list().size());
        EXPECT_EQ(1u, logLinesContaining("user u1")) << "once, however often it is read";
        EXPECT_EQ(0u, logLinesContaining(c.stored));
        EXPECT_EQ(0u, logLinesContaining("session-token"));
    }

    // a token written again is readable again
    ASSERT_TRUE(m_table->update(user("u1", true, token)));
    // The bad token had read as empty, so the update saw a difference and sealed the given one
    // anew.
    EXPECT_EQ(token, m_table->find("u1").token);
}

TEST_F(DataTableUserTest, TokenSealedUnderAnotherKeyReadsAsEmpty) {
    ASSERT_TRUE(m_table->insert(user("u1", true, "token-under-first-key")));
    // Another folder means another key, while the row still holds the text sealed under the first
    // one. The user stays signed in, just without a token.
    kits::KeyStore::getInstance()->setDirectory(testsupport::makeTempDir("other-keystore"));
    EXPECT_EQ("", m_table->getActivation().token);
    EXPECT_EQ("u1", m_table->getActivation().userId);
}

TEST_F(DataTableUserTest, WithoutAKeyNoTokenIsStored) {
    // The path names a plain file, so the folder "keystore" cannot be made beneath it and no key
    // can be kept there.
    std::string blocker = testsupport::makeTempDir("blocked") + "file";
    { std::ofstream(blocker) << "x"; }
    kits::KeyStore::getInstance()->setDirectory(blocker + "/keystore");
    // Without a key the whole insert fails and no row is left, neither with the token in clear nor
    // with an empty one.
    EXPECT_FALSE(m_table->insert(user("u1", true, "never-stored-token")));
    EXPECT_TRUE(m_table->list().empty());
    EXPECT_EQ(std::string::npos, databaseFileBytes().find("never-stored-token"));
}

}  // namespace
