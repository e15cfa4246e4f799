// Any thread.
#pragma once

#include "service/AccountStore.h"
#include "service/Envelope.h"

namespace service {

// The sign-in and account endpoints. Each answers the envelope; a signed-in user is
// one whose bearer token the store knows and has not expired.

// "/user/jwt/access.do": "userMobile", "userPwd".
Answer signInAnswer(AccountStore& accounts, const ServiceRequest& request);
// "/user/auth/register.do": "authType" = "mobile", "userMobile", "authCredential" (the
// password), "userType" = "GAME_USER", "userName", "userSex", "userBirthday".
Answer registerAnswer(AccountStore& accounts, const ServiceRequest& request);
// "/game/user/updatePwd.do": "userMobile", "userPwd"; ends the account's sessions.
Answer updatePasswordAnswer(AccountStore& accounts, const ServiceRequest& request);
// "/user/auth/weixin/access.do" and "/user/auth/weibo/access.do": "userType" and "data",
// a JSON text naming the platform's user and token.
Answer weixinSignInAnswer(AccountStore& accounts, const ServiceRequest& request);
Answer weiboSignInAnswer(AccountStore& accounts, const ServiceRequest& request);
// "/user/update.do" (signed in): "userId" (the signed-in user's), "userName", "userSex".
Answer updateProfileAnswer(AccountStore& accounts, const ServiceRequest& request);
// "/user/auth/logout.do" (signed in): ends the session of the token sent.
Answer logoutAnswer(AccountStore& accounts, const ServiceRequest& request);

// The envelope for a missing, unknown or expired token.
Answer notSignedInAnswer();

}  // namespace service
