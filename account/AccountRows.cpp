/*
 * Changes user rows by reading, editing and writing back a whole row under one shared mutex, so
 * two of these calls cannot undo each other's columns.
 */
#include "account/AccountRows.h"

#include <mutex>

#include "store/DataTableUser.h"

namespace {

// held across each read of a row and the write made from it; never across a callback
std::mutex& rowsMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

bool AccountRows::storeSignedIn(const DataUserInfo& user) {
    const DataTableUser* users = DataTableUser::instance();
    DataUserInfo signedIn = user;
    signedIn.activation = true;
    std::lock_guard<std::mutex> lock(rowsMutex());
    users->logout();
    // An empty id goes straight to the insert: a search that finds nothing gives a row with an
    // empty id, so "" == "" would pass for a match.
    if (!user.userId.empty() && users->find(user.userId).userId == user.userId) {
        return users->update(signedIn);
    }
    return users->insert(signedIn);
}

bool AccountRows::setHeadImg(const std::string& userId, const std::string& fileId) {
    const DataTableUser* users = DataTableUser::instance();
    std::lock_guard<std::mutex> lock(rowsMutex());
    // Read inside the lock, because the update writes the whole row: a name saved between read and
    // write would be lost.
    DataUserInfo stored = users->find(userId);
    if (stored.userId.empty()) {
        return false;
    }
    stored.headImg = fileId;
    return users->update(stored);
}

bool AccountRows::saveProfile(const std::string& userId, const std::string& userName,
                              unsigned int userSex) {
    const DataTableUser* users = DataTableUser::instance();
    std::lock_guard<std::mutex> lock(rowsMutex());
    DataUserInfo stored = users->find(userId);
    if (stored.userId.empty()) {
        return false;
    }
    stored.userName = userName;
    stored.userSex = userSex;
    return users->update(stored);
}
