// Main thread only; the constants may be read on any thread.
#pragma once

#include <string>

#include "app/TexturePackerSheet.h"

// The frames of the sheet "Main.plist" (the home menu and the card game's home).
#define TEXTURE_PACKER_MAIN_FRAMES(FRAME)                                                        \
    FRAME(mainIcoABC, MainIcoABC, "MainIcoABC.png")                                              \
    FRAME(mainIcoAnimalEncyclopedia, MainIcoAnimalEncyclopedia, "MainIcoAnimalEncyclopedia.png") \
    FRAME(mainIcoAstronomy, MainIcoAstronomy, "MainIcoAstronomy.png")                            \
    FRAME(mainIcoChineseHistory, MainIcoChineseHistory, "MainIcoChineseHistory.png")             \
    FRAME(mainIcoWumble, MainIcoWumble, "MainIcoWumble.png")                                     \
    FRAME(mainIcoZorple, MainIcoZorple, "MainIcoZorple.png")                                     \
    FRAME(mainIcoEarth, MainIcoEarth, "MainIcoEarth.png")                                        \
    FRAME(mainIcoFamousPainting, MainIcoFamousPainting, "MainIcoFamousPainting.png")             \
    FRAME(mainIcoHistoryOfTheWorld, MainIcoHistoryOfTheWorld, "MainIcoHistoryOfTheWorld.png")    \
    FRAME(mainIcoMonth, MainIcoMonth, "MainIcoMonth.png")                                        \
    FRAME(mainIcoPiano, MainIcoPiano, "MainIcoPiano.png")                                        \
    FRAME(mainIcoRhythmGame, MainIcoRhythmGame, "MainIcoRhythmGame.png")                         \
    FRAME(mainMessage, MainMessage, "MainMessage.png")                                           \
    FRAME(mainNewMessage, MainNewMessage, "MainNewMessage.png")                                  \
    FRAME(mainNotice, MainNotice, "MainNotice.png")                                              \
    FRAME(mainSetting, MainSetting, "MainSetting.png")                                           \
    FRAME(mainUserHeadBackground, MainUserHeadBackground, "MainUserHeadBackground.png")

namespace TexturePacker {

// Static members only, made from the rows of the frame list above. The load reports nothing to its
// caller: when the sheet cannot be read, that shows later as a null sprite from a creator, so load
// the sheet first and check what the creators return.
class Main {
public:
    // Defined in the .cpp, so a static initialiser in another source file may run before this
    // string is built and must not read it.
    static const std::string sheetFile;
    // The row of mainIcoABC, for example, declares Main::mainIcoABC, which holds "MainIcoABC.png",
    // and Main::createMainIcoABCSprite().
    TEXTURE_PACKER_MAIN_FRAMES(TEXTURE_PACKER_DECLARE_FRAME)

    // Adding a sheet that is loaded already does no harm.
    static void addSpriteFramesToCache();
    // Make the sprites before this call; afterwards a creator gives null unless another loaded
    // sheet has the frame.
    static void removeSpriteFramesFromCache();
};

}  // namespace TexturePacker
