/*
 * Turns the home and snapshot commands into calls on the scene and gives back one line of text,
 * either the result or the error a helper filled in. Both taps first look up the running scene and
 * check its type, then send the button through the director's touch dispatcher. Opening replaces
 * the scene instead, so it does not ask what is running.
 */
#include "HomeMenuCommands.h"

#include "Command.h"
#include "SceneSnapshot.h"

#include "engine/core/Director.h"
#include "engine/ui/Button.h"
#include "home/MainScene.h"

namespace {

MainScene* runningMenu(std::string& error) {
    // The cast gives null for a scene of another type as well as for no scene, so both end in the
    // same message.
    auto* menu = dynamic_cast<MainScene*>(engine::Director::getInstance()->getRunningScene());
    if (menu == nullptr) {
        error = "the home menu is not showing (\"home\" opens it)";
    }
    return menu;
}

bool tap(engine::Button* button, std::string& error) {
    if (button == nullptr) {
        error = "the home menu has no such button";
        return false;
    }
    engine::Director::getInstance()->getTouchDispatcher()->tapNode(button);
    return true;
}

}  // namespace

bool HomeMenuCommands::open(std::string& error) {
    MainScene* menu = MainScene::create();
    if (menu == nullptr) {
        error = "the home menu cannot be built";
        return false;
    }
    engine::Director::getInstance()->replaceScene(menu);
    return true;
}

bool HomeMenuCommands::tapSettings(std::string& error) {
    MainScene* menu = runningMenu(error);
    // The && stops at a null menu, so runningMenu's message stays the one printed.
    return menu != nullptr && tap(menu->settingsButton(), error);
}

bool HomeMenuCommands::tapIcon(int index, std::string& error) {
    MainScene* menu = runningMenu(error);
    return menu != nullptr && tap(menu->icon(index), error);
}

std::string HomeMenuCommands::run(const Command& command) {
    std::string error;
    switch (command.kind) {
        case Command::Kind::Home:
            return open(error) ? "home menu" : error;
        case Command::Kind::HomeSettings:
            return tapSettings(error) ? "tapped the settings button" : error;
        case Command::Kind::HomeIcon:
            return tapIcon(command.number, error) ? "tapped icon " + std::to_string(command.number)
                                                  : error;
        case Command::Kind::Snapshot:
            return SceneSnapshot::write(command.path, error) ? "snapshot " + command.path : error;
        default:
            return "not a command of the screen";
    }
}
