// Main thread only; the constants may be read on any thread.
#pragma once

#include <string>

#include "app/TexturePackerSheet.h"

// The frames of the sheet "Login.plist" (the sign-in scene).
#define TEXTURE_PACKER_LOGIN_FRAMES(FRAME)                   \
    FRAME(loginBorder, LoginBorder, "LoginBorder.png")       \
    FRAME(loginButton, LoginButton, "LoginButton.png")       \
    FRAME(loginEyeClose, LoginEyeClose, "LoginEyeClose.png") \
    FRAME(loginEyeOpen, LoginEyeOpen, "LoginEyeOpen.png")    \
    FRAME(loginPhone, LoginPhone, "LoginPhone.png")          \
    FRAME(loginSina, LoginSina, "LoginSina.png")             \
    FRAME(loginTitle, LoginTitle, "LoginTitle.png")          \
    FRAME(loginWechat, LoginWechat, "LoginWechat.png")

namespace TexturePacker {

class Login {
public:
    static const std::string sheetFile;
    TEXTURE_PACKER_LOGIN_FRAMES(TEXTURE_PACKER_DECLARE_FRAME)

    // Adding a sheet that is loaded already does no harm.
    static void addSpriteFramesToCache();
    static void removeSpriteFramesFromCache();
};

}  // namespace TexturePacker
