/*
 * Builds an account record from its parts and writes it as a JSON object whose keys are the member
 * names.
 */
#include "store/DataUserInfo.h"

#include <utility>

// The strings are taken by value and moved into the members, so a temporary is not copied. The
// list follows the order of declaration, userSex first, because C++ initialises members in that
// order whatever the list says.
DataUserInfo::DataUserInfo(std::string userId_, std::string userName_, std::string loginName_,
                           unsigned int userSex_, std::string userBirthday_, std::string headImg_,
                           std::string token_, LoginType loginType_, bool activation_)
    : userSex(userSex_),
      userId(std::move(userId_)),
      userName(std::move(userName_)),
      loginName(std::move(loginName_)),
      userBirthday(std::move(userBirthday_)),
      headImg(std::move(headImg_)),
      token(std::move(token_)),
      loginType(loginType_),
      activation(activation_) {}

std::string DataUserInfo::toJson() const {
    // activation goes out as 1 or 0, the form the user table keeps as well.
    return jsonObject(JsonStyle::Tight, {{"userId", quoted(userId)},
                                         {"userName", quoted(userName)},
                                         {"userBirthday", quoted(userBirthday)},
                                         {"userSex", number(userSex)},
                                         {"loginName", quoted(loginName)},
                                         {"headImg", quoted(headImg)},
                                         {"token", quoted(token)},
                                         {"loginType", number(loginType)},
                                         {"activation", number(activation ? 1 : 0)}});
}
