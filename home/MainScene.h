// Main thread only, except refreshSource, which download workers call.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/BaseScene.h"
#include "engine/core/Ref.h"
#include "store/DataUserInfo.h"

class DialogSettingsLayer;
class PersonalCenter;

namespace engine {
class Button;
class Label;
class Sprite;
}  // namespace engine

// The module menu: the signed-in user's head picture and name, the settings, messages and
// notices buttons, and twelve module icons in four columns and three rows. A web module
// opened from it returns to a new one.
class MainScene : public BaseScene {
public:
    static constexpr int kIconCount = 12;
    // the icon that opens the card game's catalogue update instead of a module
    static constexpr int kCardGameIcon = 11;

    static MainScene* create();
    static MainScene* CreateScene();

    ~MainScene() override;
    bool init() override;
    void refreshSource(const DataFileInfo& file) override;

    // Opens the module of icon `index` (the card game's update for the last); icons
    // without a module and other values do nothing.
    void icoTouchCallBack(int index);
    void updateUserInfo();

    // The module directory of icon `index`, or "" when it opens none.
    static std::string moduleDirectory(int index);

    // For tests and the desktop program.
    DialogSettingsLayer* settingsDialog() const { return m_settingsDialog; }
    PersonalCenter* personalCenter() const { return m_personalCenter; }
    engine::Sprite* headSprite() const { return m_headSprite; }
    engine::Button* headButton() const { return m_headButton; }
    engine::Button* settingsButton() const { return m_buttons.size() > 1 ? m_buttons[1] : nullptr; }
    engine::Label* nameLabel() const { return m_nameLabel; }
    // head, settings, messages, notices, then the icons by index
    const std::vector<engine::Button*>& buttons() const { return m_buttons; }
    engine::Button* icon(int index) const;
    const DataUserInfo& userInfo() const { return m_userInfo; }

protected:
    MainScene() = default;

private:
    void addBackground();
    bool addTopBar();
    void addIcons();
    void addDialogs();
    // the head picture's texture from a file, at 93 % of the head button's height
    void showHeadPicture(const std::string& path);

    DialogSettingsLayer* m_settingsDialog = nullptr;
    PersonalCenter* m_personalCenter = nullptr;
    engine::Sprite* m_headSprite = nullptr;
    std::vector<engine::Button*> m_buttons;
    std::function<void()> m_enableButtons;
    std::function<void()> m_disableButtons;
    DataUserInfo m_userInfo;

    engine::Button* m_headButton = nullptr;
    engine::Label* m_nameLabel = nullptr;
    // made on the main thread, so that a download worker can hand work back safely
    engine::WeakPtr<MainScene> m_self;
};
