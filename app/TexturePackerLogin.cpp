/*
 * Expands the Login frame list into its string constants and sprite creators, with the sheet's
 * load and unload.
 */
#include "app/TexturePackerLogin.h"

namespace TexturePacker {

TEXTURE_PACKER_DEFINE_SHEET(Login, "Login.plist")

#define TEXTURE_PACKER_LOGIN_FRAME(constant, Constant, frame) \
    TEXTURE_PACKER_DEFINE_FRAME(Login, constant, Constant, frame)
TEXTURE_PACKER_LOGIN_FRAMES(TEXTURE_PACKER_LOGIN_FRAME)
#undef TEXTURE_PACKER_LOGIN_FRAME

}  // namespace TexturePacker
