/*
 * Expands the WumbleMain frame list into its string constants and sprite creators, with the
 * sheet's load and unload.
 */
#include "app/TexturePackerWumbleMain.h"

namespace TexturePacker {

TEXTURE_PACKER_DEFINE_SHEET(WumbleMain, "Wumble/WumbleMain.plist")

#define TEXTURE_PACKER_WUMBLEMAIN_FRAME(constant, Constant, frame) \
    TEXTURE_PACKER_DEFINE_FRAME(WumbleMain, constant, Constant, frame)
TEXTURE_PACKER_WUMBLE_MAIN_FRAMES(TEXTURE_PACKER_WUMBLEMAIN_FRAME)
#undef TEXTURE_PACKER_WUMBLEMAIN_FRAME

}  // namespace TexturePacker
