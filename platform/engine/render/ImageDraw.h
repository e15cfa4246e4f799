// Main thread only.
#pragma once

#include "engine/core/Geometry.h"
#include "engine/shaders/ShaderEffect.h"

namespace engine {

class SpriteFrame;
class Texture2D;

// One picture to draw into a node's content rectangle: which part of which texture,
// and how it is fitted.
struct ImageDraw {
    Texture2D* texture = nullptr;
    // in texture pixels from the top left; as stored, so turned when `rotated`
    Rect rect;
    // the sheet keeps the picture turned a quarter clockwise
    bool rotated = false;
    // the trimmed picture's centre from the untrimmed one's, in pixels, y up
    Vec2 offset;
    // the untrimmed picture
    Size originalSize;
    // what it is drawn to: the node's content size
    Size size;
    // texture pixels to one point of the node's space: the content scale factor
    float pixelsPerPoint = 1;
    bool nineSlice = false;
    // the stretching centre of a nine-slice, in untrimmed picture pixels from the top left
    Rect capInsets;
    bool flippedX = false;
    bool flippedY = false;
    ShaderEffect effect = ShaderEffect::None;

    // The whole frame or texture, drawn at its own size; null texture when none.
    static ImageDraw of(SpriteFrame* frame);
    static ImageDraw of(Texture2D* texture);
};

}  // namespace engine
