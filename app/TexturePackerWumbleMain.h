// Main thread only; the constants may be read on any thread.
#pragma once

#include <string>

#include "app/TexturePackerSheet.h"

// The frames of the sheet "Wumble/WumbleMain.plist" (the card game's scenes), which the
// update scene loads with its texture and leaves loaded for the game.
#define TEXTURE_PACKER_WUMBLE_MAIN_FRAMES(FRAME)                                                 \
    FRAME(wumble_back, Wumble_back, "wumble_back.png")                                           \
    FRAME(wumble_bluesearch_pic_background, Wumble_bluesearch_pic_background,                    \
          "wumble_bluesearch_pic_background.png")                                                \
    FRAME(wumble_bluesearch_pic_blue, Wumble_bluesearch_pic_blue,                                \
          "wumble_bluesearch_pic_blue.png")                                                      \
    FRAME(wumble_bluesearch_pic_fontbj, Wumble_bluesearch_pic_fontbj,                            \
          "wumble_bluesearch_pic_fontbj.png")                                                    \
    FRAME(wumble_home_abc, Wumble_home_abc, "wumble_home_abc.png")                               \
    FRAME(wumble_home_animal, Wumble_home_animal, "wumble_home_animal.png")                      \
    FRAME(wumble_home_bj, Wumble_home_bj, "wumble_home_bj.png")                                  \
    FRAME(wumble_home_chinese, Wumble_home_chinese, "wumble_home_chinese.png")                   \
    FRAME(wumble_home_earth, Wumble_home_earth, "wumble_home_earth.png")                         \
    FRAME(wumble_home_history, Wumble_home_history, "wumble_home_history.png")                   \
    FRAME(wumble_home_icon_blueteeth_no, Wumble_home_icon_blueteeth_no,                          \
          "wumble_home_icon_blueteeth_no.png")                                                   \
    FRAME(wumble_home_icon_blueteeth_yes, Wumble_home_icon_blueteeth_yes,                        \
          "wumble_home_icon_blueteeth_yes.png")                                                  \
    FRAME(wumble_home_icon_gohome, Wumble_home_icon_gohome, "wumble_home_icon_gohome.png")       \
    FRAME(wumble_home_icon_nfc_off, Wumble_home_icon_nfc_off, "wumble_home_icon_nfc_off.png")    \
    FRAME(wumble_home_icon_nfc_on, Wumble_home_icon_nfc_on, "wumble_home_icon_nfc_on.png")       \
    FRAME(wumble_home_pic_logo, Wumble_home_pic_logo, "wumble_home_pic_logo.png")                \
    FRAME(wumble_home_pic_product, Wumble_home_pic_product, "wumble_home_pic_product.png")       \
    FRAME(wumble_home_sky, Wumble_home_sky, "wumble_home_sky.png")                               \
    FRAME(wumble_icon_goback, Wumble_icon_goback, "wumble_icon_goback.png")                      \
    FRAME(guess_card_group_icon_ABC, Guess_card_group_icon_ABC, "guess_card_group_icon_ABC.png") \
    FRAME(guess_card_group_icon_animal, Guess_card_group_icon_animal,                            \
          "guess_card_group_icon_animal.png")                                                    \
    FRAME(guess_card_group_icon_astronomy, Guess_card_group_icon_astronomy,                      \
          "guess_card_group_icon_astronomy.png")                                                 \
    FRAME(guess_card_group_icon_earth, Guess_card_group_icon_earth,                              \
          "guess_card_group_icon_earth.png")                                                     \
    FRAME(guess_card_group_icon_historyChronology, Guess_card_group_icon_historyChronology,      \
          "guess_card_group_icon_historyChronology.png")                                         \
    FRAME(guess_card_group_icon_worldHistory, Guess_card_group_icon_worldHistory,                \
          "guess_card_group_icon_worldHistory.png")                                              \
    FRAME(guess_card_list_back, Guess_card_list_back, "guess_card_list_back.png")                \
    FRAME(guess_card_list_bg_ABC, Guess_card_list_bg_ABC, "guess_card_list_bg_ABC.png")          \
    FRAME(guess_card_list_bg_animal, Guess_card_list_bg_animal, "guess_card_list_bg_animal.png") \
    FRAME(guess_card_list_bg_astronomy, Guess_card_list_bg_astronomy,                            \
          "guess_card_list_bg_astronomy.png")                                                    \
    FRAME(guess_card_list_bg_earth, Guess_card_list_bg_earth, "guess_card_list_bg_earth.png")    \
    FRAME(guess_card_list_bg_historyChronology, Guess_card_list_bg_historyChronology,            \
          "guess_card_list_bg_historyChronology.png")                                            \
    FRAME(guess_card_list_bg_worldHistory, Guess_card_list_bg_worldHistory,                      \
          "guess_card_list_bg_worldHistory.png")

namespace TexturePacker {

// Static members only, made from the rows of the frame list above; the .cpp expands the same rows
// into the definitions, so adding or removing a row changes both sides at once. The creators do
// not load the sheet themselves: they ask for a frame by name and return null when no loaded sheet
// has it. Since the name is looked up without its sheet, a new frame here needs a name that no
// other sheet loaded at the same time uses.
class WumbleMain {
public:
    // The path includes the folder "Wumble/", and the texture is looked for beside the plist, so
    // the two files have to move together. The frame names carry no folder: it is
    // "wumble_back.png", not "Wumble/wumble_back.png". A static initialiser in another source file
    // must not read this string, as it may not be built yet.
    static const std::string sheetFile;
    // The second column of a row is pasted into the creator's name as it stands, so the
    // underscores stay: wumble_back gives createWumble_backSprite(), and guess_card_list_bg_ABC
    // gives createGuess_card_list_bg_ABCSprite(). The first column names the constant. Nothing
    // ties the two columns together but the spelling, so a slip in one still compiles and only
    // gives the creator or the constant another name.
    TEXTURE_PACKER_WUMBLE_MAIN_FRAMES(TEXTURE_PACKER_DECLARE_FRAME)

    // Adding a sheet that is loaded already does no harm.
    static void addSpriteFramesToCache();
    // Call it once no more sprites are to be made from these frames. A creator used after it
    // returns null until the sheet is added again, unless another loaded sheet has a frame of the
    // same name. Nothing counts the loads here: each call goes straight to the engine.
    static void removeSpriteFramesFromCache();
};

}  // namespace TexturePacker
