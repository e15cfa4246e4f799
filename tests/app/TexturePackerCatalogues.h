// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "app/TexturePacker.h"

namespace apptest {

// One frame of a catalogue as the code spells it.
struct CatalogueFrame {
    std::string constantName;  // the constant's own name
    std::string creatorName;
    // Points at the class's own constant, so a test can compare its real text with frame below,
    // which comes from the list macro.
    const std::string* constant;
    // A plain function pointer, so each creator has to be static and take no arguments.
    engine::Sprite* (*creator)();
    std::string frame;  // the text the catalogue gives the constant
};

struct Catalogue {
    std::string name;
    const std::string* sheetFile;
    void (*add)();
    void (*remove)();
    std::vector<CatalogueFrame> frames;
};

// The # operator turns a name into text and ## joins names. With Dialog, settingBackground and
// SettingBackground it yields "settingBackground", "createSettingBackgroundSprite" and the
// addresses of those two members. The comma at the end lets the entries of a list stand side by
// side.
#define APPTEST_CATALOGUE_FRAME(Class, constant, Constant, frame)                           \
    CatalogueFrame{#constant, "create" #Constant "Sprite", &TexturePacker::Class::constant, \
                   &TexturePacker::Class::create##Constant##Sprite, frame},
// The list macros hand over three arguments and no class, so each catalogue needs its own wrapper
// that fills the class in.
#define APPTEST_LOGIN(c, C, f) APPTEST_CATALOGUE_FRAME(Login, c, C, f)
#define APPTEST_MAIN(c, C, f) APPTEST_CATALOGUE_FRAME(Main, c, C, f)
#define APPTEST_DIALOG(c, C, f) APPTEST_CATALOGUE_FRAME(Dialog, c, C, f)
#define APPTEST_WUMBLE_MAIN(c, C, f) APPTEST_CATALOGUE_FRAME(WumbleMain, c, C, f)
#define APPTEST_WUMBLE_UPDATE(c, C, f) APPTEST_CATALOGUE_FRAME(WumbleUpdate, c, C, f)
// FRAMES receives the name of the wrapper and applies it to each of its rows.
#define APPTEST_CATALOGUE(Class, FRAMES, ENTRY)                                                  \
    Catalogue {                                                                                  \
#Class, &TexturePacker::Class::sheetFile, &TexturePacker::Class::addSpriteFramesToCache, \
            &TexturePacker::Class::removeSpriteFramesFromCache, {                                \
            FRAMES(ENTRY)                                                                        \
        }                                                                                        \
    }

// The five catalogues with every constant and creator they declare.
inline std::vector<Catalogue> allCatalogues() {
    // A row added to a list macro turns up here by itself, but a new catalogue needs a wrapper and
    // a line of its own.
    return {
        APPTEST_CATALOGUE(Login, TEXTURE_PACKER_LOGIN_FRAMES, APPTEST_LOGIN),
        APPTEST_CATALOGUE(Main, TEXTURE_PACKER_MAIN_FRAMES, APPTEST_MAIN),
        APPTEST_CATALOGUE(Dialog, TEXTURE_PACKER_DIALOG_FRAMES, APPTEST_DIALOG),
        APPTEST_CATALOGUE(WumbleMain, TEXTURE_PACKER_WUMBLE_MAIN_FRAMES, APPTEST_WUMBLE_MAIN),
        APPTEST_CATALOGUE(WumbleUpdate, TEXTURE_PACKER_WUMBLE_UPDATE_FRAMES, APPTEST_WUMBLE_UPDATE),
    };
}

}  // namespace apptest
