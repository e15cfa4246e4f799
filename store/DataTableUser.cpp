/*
 * Stores the accounts of this device in SQLite and turns rows back into account records. The token
 * is sealed on its way into the table and opened on its way out, both times with the user id, so
 * callers handle plain tokens while the column holds sealed text. Reads share one converter, which
 * keeps an account whose token cannot be opened and leaves that token empty. An update reads the
 * stored account first and writes just the columns that differ. Signing in is a flag on the row,
 * and logout clears it everywhere.
 */
#include "store/DataTableUser.h"

#include <functional>
#include <unordered_set>

#include "engine/core/Log.h"
#include "store/ColumnUpdate.h"
#include "store/RowReader.h"
#include "store/TableInstance.h"
#include "store/TokenCipher.h"

namespace {

// A stored token that cannot be opened is told once, not on every read of the account.
bool firstReport(const std::string& userId, const std::string& sealed) {
    static std::mutex mutex;
    // Holds hashes for the life of the process, not the ids and sealed texts themselves. Two pairs
    // with the same hash would share one report.
    static std::unordered_set<size_t> reported;
    std::lock_guard<std::mutex> lock(mutex);
    // second is true just when the hash was not in the set yet. The newline parts the two texts,
    // so "a" with "bc" and "ab" with "c" are hashed as different strings.
    return reported.insert(std::hash<std::string>()(userId + '\n' + sealed)).second;
}

void reportUnreadableToken(const std::string& userId, const std::string& sealed) {
    if (firstReport(userId, sealed)) {
        engine::log(
            engine::LogPriority::Error, "main",
            "-------->the stored token of user " + userId + " cannot be read; it reads as empty");
    }
}

void reportUnsealableToken() {
    engine::log(engine::LogPriority::Error, "main",
                "-------->no key to protect the token; the user is not stored");
}

DataUserInfo userFrom(const RowReader& reader) {
    DataUserInfo user;
    user.userId = reader.text("userId");
    user.userName = reader.text("userName");
    user.loginName = reader.text("loginName");
    user.userSex = static_cast<unsigned int>(reader.integer("userSex"));
    user.userBirthday = reader.text("userBirthday");
    user.headImg = reader.text("headImg");
    std::string sealed = reader.text("token");
    // The user id has to be read before this, because the token opens only with the id it was
    // sealed for. On failure the token keeps its default, empty, and the other columns are still
    // delivered.
    if (auto token = TokenCipher::open(sealed, user.userId)) {
        user.token = std::move(*token);
    } else {
        reportUnreadableToken(user.userId, sealed);
    }
    user.loginType = static_cast<DataUserInfo::LoginType>(reader.integer("loginType"));
    user.activation = reader.integer("activation") == 1;
    return user;
}

}  // namespace

DataTableUser* DataTableUser::instance() {
    return store::tableInstance<DataTableUser>(
        [] { return new DataTableUser(); },
        [] { store::printInitFailure("DataTableUset init final"); });
}

bool DataTableUser::init() const {
    return DataBase::instance()->exec(
        "CREATE TABLE IF NOT EXISTS table_user(userId TEXT PRIMARY KEY NOT NULL, userName TEXT "
        "NOT NULL, loginName TEXT NOT NULL, userSex INTEGER NOT NULL, userBirthday TEXT NOT NULL, "
        "headImg TEXT NOT NULL, token TEXT NOT NULL, loginType INTEGER NOT NULL, activation "
        "INTEGER NOT NULL)");
}

bool DataTableUser::insert(const DataUserInfo& user) const {
    // Sealing comes before the statement, so when no sealed text can be made, nothing is written,
    // neither a plain token nor a row without one.
    auto sealed = TokenCipher::seal(user.token, user.userId);
    if (!sealed) {
        reportUnsealableToken();
        return false;
    }
    return DataBase::instance()->exec(
        "INSERT INTO table_user(userId, userName, loginName, userSex, userBirthday, headImg, "
        "token, loginType, activation) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {user.userId, user.userName, user.loginName, user.userSex, user.userBirthday, user.headImg,
         *sealed, user.loginType, user.activation ? 1 : 0});
}

std::vector<DataUserInfo> DataTableUser::list() const {
    return DataBase::instance()->select<DataUserInfo>("SELECT * FROM table_user", {}, userFrom);
}

DataUserInfo DataTableUser::find(const std::string& userId) const {
    return DataBase::instance()->selectOne<DataUserInfo>("SELECT * FROM table_user WHERE userId=?",
                                                         {userId}, userFrom);
}

DataUserInfo DataTableUser::getActivation() const {
    // only the one active account is read, and its token opened
    auto rows = DataBase::instance()->query("SELECT * FROM table_user WHERE activation= 1");
    // The number of rows decides: none gives a default record, one gives that account, and two or
    // more clear every flag, so that no account is picked by chance and the user has to sign in
    // again.
    if (rows.size() == 1) {
        return dataRowToDataUserInfo(rows.front());
    }
    if (rows.size() > 1) {
        logout();
    }
    return DataUserInfo();
}

bool DataTableUser::logout() const {
    return DataBase::instance()->exec("UPDATE table_user SET activation=0 WHERE activation=1");
}

bool DataTableUser::update(const DataUserInfo& user) const {
    DataUserInfo stored = find(user.userId);
    // find answers a default record with an empty id when no row matches. An unknown user is
    // refused here, not inserted.
    if (stored.userId.empty()) {
        return false;
    }
    ColumnUpdate changes;
    changes.setIfChanged("userName", stored.userName, user.userName);
    changes.setIfChanged("loginName", stored.loginName, user.loginName);
    changes.setIfChanged("userSex", stored.userSex, user.userSex);
    changes.setIfChanged("userBirthday", stored.userBirthday, user.userBirthday);
    changes.setIfChanged("headImg", stored.headImg, user.headImg);
    // Plain tokens are compared, since each seal takes a fresh nonce and the same token would give
    // a different sealed text each time. A stored token that cannot be opened counts as empty
    // here, so a non-empty new one replaces it.
    if (stored.token != user.token) {
        auto sealed = TokenCipher::seal(user.token, user.userId);
        if (!sealed) {
            reportUnsealableToken();
            // This leaves before apply, so the changes gathered above are not written either.
            return false;
        }
        changes.set("token", *sealed);
    }
    changes.setIfChanged("loginType", stored.loginType, user.loginType);
    if (stored.activation != user.activation) {
        // Stored as 1 or 0, because getActivation and logout select on exactly 1.
        changes.set("activation", user.activation ? 1 : 0);
    }
    return changes.apply("table_user", "userId", user.userId);
}

bool DataTableUser::remove(const std::string& userId) const {
    return DataBase::instance()->exec("DELETE FROM table_user WHERE userId=?", {userId});
}

bool DataTableUser::drop() const {
    return DataBase::instance()->exec("DROP TABLE table_user");
}

DataUserInfo DataTableUser::dataRowToDataUserInfo(const DataBase::Row& row) const {
    return userFrom(RowReader(row));
}
