// Any thread (a value).
#pragma once

#include <string>

#include "store/DataBaseInfo.h"

// An account that has signed in on this device. The token is a credential: never log
// it, nor the toJson() text that carries it.
class DataUserInfo final : public DataBaseInfo {
public:
    enum LoginType : int { Phone = 0, WeChat = 1, SinaWeibo = 2 };

    DataUserInfo() = default;
    DataUserInfo(std::string userId, std::string userName, std::string loginName,
                 unsigned int userSex, std::string userBirthday, std::string headImg,
                 std::string token, LoginType loginType, bool activation);
    DataUserInfo(const DataUserInfo&) = default;
    DataUserInfo(DataUserInfo&&) = default;
    DataUserInfo& operator=(const DataUserInfo&) = default;
    DataUserInfo& operator=(DataUserInfo&&) = default;

    std::string toJson() const override;

    unsigned int userSex = 2;
    std::string userId;
    std::string userName;
    std::string loginName;
    std::string userBirthday;
    // the fileId of the downloaded avatar
    std::string headImg;
    std::string token;
    LoginType loginType = Phone;
    bool activation = false;
};
