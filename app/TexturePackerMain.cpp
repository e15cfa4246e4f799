/*
 * Expands the Main frame list into its string constants and sprite creators, with the sheet's load
 * and unload.
 */
#include "app/TexturePackerMain.h"

namespace TexturePacker {

TEXTURE_PACKER_DEFINE_SHEET(Main, "Main.plist")

#define TEXTURE_PACKER_MAIN_FRAME(constant, Constant, frame) \
    TEXTURE_PACKER_DEFINE_FRAME(Main, constant, Constant, frame)
TEXTURE_PACKER_MAIN_FRAMES(TEXTURE_PACKER_MAIN_FRAME)
#undef TEXTURE_PACKER_MAIN_FRAME

}  // namespace TexturePacker
