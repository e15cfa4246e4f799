/*
 * Expands the Dialog frame list into its string constants and sprite creators, with the sheet's
 * load and unload beside them.
 */
#include "app/TexturePackerDialog.h"

namespace TexturePacker {

TEXTURE_PACKER_DEFINE_SHEET(Dialog, "Dialog.plist")

#define TEXTURE_PACKER_DIALOG_FRAME(constant, Constant, frame) \
    TEXTURE_PACKER_DEFINE_FRAME(Dialog, constant, Constant, frame)
TEXTURE_PACKER_DIALOG_FRAMES(TEXTURE_PACKER_DIALOG_FRAME)
#undef TEXTURE_PACKER_DIALOG_FRAME

}  // namespace TexturePacker
