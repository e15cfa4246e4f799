// Any thread.
#pragma once

#include <string>

#include "store/DataUserInfo.h"

// The account module's writes of the user table, one at a time, each on the row as it is
// stored now: a sign-in makes its user the one signed-in user, a head picture and a profile
// save change only their own columns. Other writers (sign-outs) only clear the flag.
class AccountRows {
public:
    // Stores the user as the signed-in one (its row updated, or inserted): every other row
    // loses its flag first, so the last sign-in stored is the one signed in.
    static bool storeSignedIn(const DataUserInfo& user);
    // The head picture of the stored row; false when there is no such row.
    static bool setHeadImg(const std::string& userId, const std::string& fileId);
    // The name and sex of the stored row; false when there is no such row.
    static bool saveProfile(const std::string& userId, const std::string& userName,
                            unsigned int userSex);

    AccountRows() = delete;
};
