#include "HomeMenuCommands.h"

#include "engine/core/Director.h"
#include "engine/ui/Button.h"
#include "home/MainScene.h"

namespace {

MainScene* runningMenu(std::string& error) {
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
    return menu != nullptr && tap(menu->settingsButton(), error);
}

bool HomeMenuCommands::tapIcon(int index, std::string& error) {
    MainScene* menu = runningMenu(error);
    return menu != nullptr && tap(menu->icon(index), error);
}
