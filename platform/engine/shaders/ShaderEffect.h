// Any thread: a plain value.
#pragma once

namespace engine {

// What a program does to the pictures drawn with it. There is no GPU: a program's
// sources are read and kept, and its effect is one of ours, chosen by the program's name.
enum class ShaderEffect {
    // the picture as it is
    None,
    // the picture cut to the ellipse inscribed in its rectangle (head pictures)
    RoundMask,
};

}  // namespace engine
