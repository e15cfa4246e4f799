// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/nodes/Node.h"
#include "engine/render/CairoRenderer.h"

namespace testsupport {

// The frame pixels under the middle of a node, in rows from the top as the renderer keeps them.
inline std::vector<uint32_t> pixelsUnder(const engine::CairoRenderer& renderer,
                                         const engine::Node* node) {
    engine::Director* director = engine::Director::getInstance();
    const engine::Size frame = director->getOpenGLView()->getFrameSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    // Pixels per visible unit, taken from the widths and used for both axes, so the scale has to
    // be the same both ways.
    const float k = frame.width / director->getVisibleSize().width;
    const engine::Rect box = node->getWorldBoundingBox();
    std::vector<uint32_t> pixels;
    // Nine by nine points from 20% to 80% of the box keep clear of its edges: a box from 0 to 100
    // is read at 20, 27.5 and so on to 80. The 81 pixels come column by column.
    for (int i = 0; i < 9; ++i) {
        for (int j = 0; j < 9; ++j) {
            const float x =
                box.getMinX() + box.size.width * (0.2f + 0.6f * static_cast<float>(i) / 8);
            const float y =
                box.getMinY() + box.size.height * (0.2f + 0.6f * static_cast<float>(j) / 8);
            // World y grows upward and rows count downward: at height 480 and scale 1, y 100 is
            // row 380.
            pixels.push_back(renderer.pixelAt(static_cast<int>((x - origin.x) * k),
                                              static_cast<int>(frame.height - (y - origin.y) * k)));
        }
    }
    return pixels;
}

}  // namespace testsupport
