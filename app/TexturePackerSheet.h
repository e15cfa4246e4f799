// Main thread only.
#pragma once

#include <string>

namespace engine {
class Sprite;
}  // namespace engine

// What the sprite-sheet catalogues (namespace TexturePacker) ask of the engine: the one
// place that loads and unloads a sheet and makes a sprite of a frame.
class TexturePackerSheet {
public:
    // Found through the search paths; its texture is the one the sheet names, beside it.
    static bool add(const std::string& plist);
    static void remove(const std::string& plist);
    // Null when no loaded sheet has the frame.
    static engine::Sprite* sprite(const std::string& frame);
};

// A catalogue lists its frames as FRAME(constant, Constant, "Frame.png"): the constant, the
// constant with its first letter in upper case (for the creator's name) and the frame name.
#define TEXTURE_PACKER_DECLARE_FRAME(constant, Constant, frame) \
    static const std::string constant;                          \
    static engine::Sprite* create##Constant##Sprite();

#define TEXTURE_PACKER_DEFINE_FRAME(Class, constant, Constant, frame) \
    const std::string Class::constant = frame;                        \
    engine::Sprite* Class::create##Constant##Sprite() {               \
        return TexturePackerSheet::sprite(constant);                  \
    }

// The sheet operations of a catalogue whose sheet file is Class::sheetFile.
#define TEXTURE_PACKER_DEFINE_SHEET(Class, file) \
    const std::string Class::sheetFile = file;   \
    void Class::addSpriteFramesToCache() {       \
        TexturePackerSheet::add(sheetFile);      \
    }                                            \
    void Class::removeSpriteFramesFromCache() {  \
        TexturePackerSheet::remove(sheetFile);   \
    }
