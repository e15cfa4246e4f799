// Any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace assetgen {

// Small pictures told apart by a seed, as RGB pixels for PngEncoder.
class PictureMaker {
public:
    // A head picture: a face on a coloured ground.
    static std::vector<std::uint8_t> head(std::uint32_t seed, int size);
};

}  // namespace assetgen
