/*
 * Expands the WumbleUpdate frame list, a single row, into its constant and creator, with the
 * sheet's load and unload.
 */
#include "app/TexturePackerWumbleUpdate.h"

namespace TexturePacker {

TEXTURE_PACKER_DEFINE_SHEET(WumbleUpdate, "Wumble/WumbleUpdate.plist")

#define TEXTURE_PACKER_WUMBLEUPDATE_FRAME(constant, Constant, frame) \
    TEXTURE_PACKER_DEFINE_FRAME(WumbleUpdate, constant, Constant, frame)
TEXTURE_PACKER_WUMBLE_UPDATE_FRAMES(TEXTURE_PACKER_WUMBLEUPDATE_FRAME)
#undef TEXTURE_PACKER_WUMBLEUPDATE_FRAME

}  // namespace TexturePacker
