// Any thread.
#pragma once

#include <optional>
#include <string>

#include "engine/core/Geometry.h"

namespace engine {

// The pixel size written in an image file's header (PNG), or nothing when the file
// cannot be read or is not an image that we know.
std::optional<Size> readImageSize(const std::string& fullPath);

}  // namespace engine
