// Main thread only; the constants may be read on any thread.
#pragma once

#include <string>

#include "app/TexturePackerSheet.h"

// The frames of the sheet "Dialog.plist" (the personal centre and settings dialogs).
#define TEXTURE_PACKER_DIALOG_FRAMES(FRAME)                                                      \
    FRAME(confirmButton, ConfirmButton, "ConfirmButton.png")                                     \
    FRAME(listSpaceLine, ListSpaceLine, "ListSpaceLine.png")                                     \
    FRAME(loginByPhone, LoginByPhone, "LoginByPhone.png")                                        \
    FRAME(loginByWeChat, LoginByWeChat, "LoginByWeChat.png")                                     \
    FRAME(loginByXinlang, LoginByXinlang, "LoginByXinlang.png")                                  \
    FRAME(personalCenterBackground, PersonalCenterBackground, "PersonalCenterBackground.png")    \
    FRAME(personalHeadBackground, PersonalHeadBackground, "PersonalHeadBackground.png")          \
    FRAME(personalHeadBorder, PersonalHeadBorder, "PersonalHeadBorder.png")                      \
    FRAME(redioButtonNormal, RedioButtonNormal, "RedioButtonNormal.png")                         \
    FRAME(redioButtonSelectedBlue, RedioButtonSelectedBlue, "RedioButtonSelectedBlue.png")       \
    FRAME(redioButtonSelectedOrange, RedioButtonSelectedOrange, "RedioButtonSelectedOrange.png") \
    FRAME(saveButton, SaveButton, "SaveButton.png")                                              \
    FRAME(settingBackground, SettingBackground, "SettingBackground.png")                         \
    FRAME(settingsContentBackground, SettingsContentBackground, "SettingsContentBackground.png") \
    FRAME(swichEnabled, SwichEnabled, "SwichEnabled.png")                                        \
    FRAME(swichNormal, SwichNormal, "SwichNormal.png")                                           \
    FRAME(texteditBackground, TexteditBackground, "TexteditBackground.png")

namespace TexturePacker {

// Everything here is static, so no object is needed. One row of the frame list gives both a name
// constant and a creator, and the .cpp expands the same list, so a new row declares and defines
// its members together. A creator finds its frame only while a loaded sheet has it.
class Dialog {
public:
    // Loading and unloading both pass this string, so they name the same sheet.
    static const std::string sheetFile;
    // The row of confirmButton, for example, declares Dialog::confirmButton, which holds
    // "ConfirmButton.png", and Dialog::createConfirmButtonSprite().
    TEXTURE_PACKER_DIALOG_FRAMES(TEXTURE_PACKER_DECLARE_FRAME)

    // Adding a sheet that is loaded already does no harm.
    static void addSpriteFramesToCache();
    // A creator called after this returns null unless a sheet that is still loaded has a frame of
    // that name.
    static void removeSpriteFramesFromCache();
};

}  // namespace TexturePacker
