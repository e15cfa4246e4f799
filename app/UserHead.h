// Main thread only.
#pragma once

namespace engine {
class Sprite;
}

// The key of the head picture's shader program in the engine's program cache.
inline constexpr const char* kUserHeadShader = "UserHead";

// Draws the sprite through the head picture's round mask: the program cached under
// kUserHeadShader, built from "UserHead.vert" and "UserHead.frag" and cached when absent.
// A program that cannot be built leaves the sprite drawn as it is.
void drawAsUserHead(engine::Sprite* sprite);
