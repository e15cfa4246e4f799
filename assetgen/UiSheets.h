// One thread at a time.
#pragma once

#include <filesystem>
#include <string>

#include "Font.h"

namespace assetgen {

// The five sprite sheets of the app's screens: "Login", "Main", "Dialog" in the assets
// folder, "WumbleMain" and "WumbleUpdate" in its "Wumble/" folder.
class UiSheets {
public:
    // False, with `error` set, when a file cannot be written.
    static bool make(const std::filesystem::path& assets, const Font& font, std::string* error);
};

}  // namespace assetgen
