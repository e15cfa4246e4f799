// One thread at a time.
#pragma once

#include <filesystem>
#include <string>

#include "Font.h"

namespace assetgen {

// The app's loose pictures ("BackgroundImage.png", "Cloud.png", "Back.png", "Empty.png",
// "DefaultHead.png", "Wumble/LoadCard.png"), the web modules' loading animations
// ("Web/<module>.plist" with 25 frames), the head picture's shaders ("UserHead.vert",
// "UserHead.frag") and the labels' font ("fonts/HuaKangFangYuanTIW7-GB_0.ttf").
class AppImages {
public:
    // The font is copied from `fontFile`. False, with `error` set, when a file cannot be
    // written.
    static bool make(const std::filesystem::path& assets, const Font& font,
                     const std::filesystem::path& fontFile, std::string* error);
};

}  // namespace assetgen
