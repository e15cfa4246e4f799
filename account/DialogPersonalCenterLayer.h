// Main thread only, except refreshPersonalHead, which any thread may call.
#pragma once

#include <functional>
#include <string>

#include "app/PersonalCenter.h"
#include "store/DataUserInfo.h"

namespace engine {
class Button;
class EditBox;
class Sprite;
}  // namespace engine

// The signed-in user's profile: head picture, name, birthday row, sex, and the account,
// cache and sign-out rows. Hiding it saves a changed name or sex; sign-out returns to the
// login scene. A sliding dialog whose button saves; the owner loads the dialog sheet and places
// the layer.
class DialogPersonalCenterLayer : public PersonalCenter {
public:
    static DialogPersonalCenterLayer* create();

    ~DialogPersonalCenterLayer() override;
    bool init() override;

    void show() override;
    void hide() override;
    void refreshPersonalHead(const std::string& fileName) override;
    void setCloseCallBack(std::function<void()> callback) override;

    // Shows m_userInfo.userSex on the girl's and the boy's radio picture.
    void refreshSexRedio(engine::Sprite* girl, engine::Sprite* boy);
    // Stops the animations of the backdrop, the panel, the save button and the name field.
    void clearAllActions() override;

    // For tests and the desktop program.
    const DataUserInfo& userInfo() const { return m_userInfo; }
    engine::Sprite* headPicture() const { return m_headPicture; }
    engine::Button* saveButton() const { return bottomButton(); }
    engine::Button* headButton() const { return m_headButton; }
    engine::EditBox* nameField() const { return m_nameField; }
    engine::Button* girlButton() const { return m_girlButton; }
    engine::Button* boyButton() const { return m_boyButton; }
    engine::Sprite* girlRadio() const { return m_girlRadio; }
    engine::Sprite* boyRadio() const { return m_boyRadio; }
    engine::Sprite* accountIcon() const { return m_accountIcon; }
    engine::Button* signOutRow() const { return m_signOutRow; }
    engine::Vec2 nameFieldShownPosition() const { return m_nameShown; }
    engine::Vec2 nameFieldHiddenPosition() const { return m_nameHidden; }

protected:
    DialogPersonalCenterLayer() = default;

private:
    void buildHead();
    void buildFields(float x0);
    void buildSexRow(float x0);
    void buildRows();
    void signOut();
    // where a point of the panel lies in the layer, with the panel at `panelPosition`
    engine::Vec2 panelPointInLayer(const engine::Vec2& point,
                                   const engine::Vec2& panelPosition) const;

    std::function<void()> m_closeCallBack;
    DataUserInfo m_userInfo;
    float m_headHalfWidth = 0;   // sw
    float m_headHalfHeight = 0;  // sh
    engine::Sprite* m_headPicture = nullptr;
    engine::EditBox* m_nameField = nullptr;
    engine::Vec2 m_nameShown;
    engine::Vec2 m_nameHidden;

    engine::Button* m_headButton = nullptr;
    engine::Button* m_girlButton = nullptr;
    engine::Button* m_boyButton = nullptr;
    engine::Sprite* m_girlRadio = nullptr;
    engine::Sprite* m_boyRadio = nullptr;
    engine::Sprite* m_accountIcon = nullptr;
    engine::Button* m_signOutRow = nullptr;
    // taken on the main thread, copied by refreshPersonalHead on any thread
    engine::WeakPtr<DialogPersonalCenterLayer> m_self;
    float m_scale = 1;   // a
    float m_margin = 0;  // m
};
