// Main thread only; the constants may be read on any thread.
#pragma once

#include <string>

#include "app/TexturePackerSheet.h"

// The frames of the sheet "Wumble/WumbleUpdate.plist" (the catalogue update scene, which
// loads and unloads it itself).
#define TEXTURE_PACKER_WUMBLE_UPDATE_FRAMES(FRAME) \
    FRAME(wumble_update_background, Wumble_update_background, "wumble_update_background.png")

namespace TexturePacker {

class WumbleUpdate {
public:
    static const std::string sheetFile;
    TEXTURE_PACKER_WUMBLE_UPDATE_FRAMES(TEXTURE_PACKER_DECLARE_FRAME)

    // Adding a sheet that is loaded already does no harm.
    static void addSpriteFramesToCache();
    static void removeSpriteFramesFromCache();
};

}  // namespace TexturePacker
