// Any thread.
#pragma once

#include <string>
#include <vector>

#include "store/DataBase.h"
#include "store/DataUserInfo.h"

// table_user: the accounts signed in on this device; at most one is flagged as the
// signed-in user. The token column holds only the sealed token (TokenCipher).
class DataTableUser {
public:
    static DataTableUser* instance();

    bool init() const;
    bool insert(const DataUserInfo& user) const;
    std::vector<DataUserInfo> list() const;
    DataUserInfo find(const std::string& userId) const;
    // The signed-in user; a default record when none, or when several were flagged (then
    // none is afterwards).
    DataUserInfo getActivation() const;
    bool logout() const;
    bool update(const DataUserInfo& user) const;
    bool remove(const std::string& userId) const;
    bool drop() const;
    DataUserInfo dataRowToDataUserInfo(const DataBase::Row& row) const;

private:
    DataTableUser() = default;
};
