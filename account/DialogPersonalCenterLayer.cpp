/*
 * Shows the signed-in user's profile on a sliding panel and writes edits back when it closes.
 * init() copies the signed-in row into m_userInfo and builds head, fields, sex choices and rows
 * from that copy; touches on the sex choices change the copy alone. hide() adds the typed name,
 * compares the copy with the stored row and, on a difference, sends it to the service and saves it
 * locally. The name's edit box is a child of the layer and not of the panel, so showing, hiding
 * and stopping animations each handle it separately.
 */
#include "account/DialogPersonalCenterLayer.h"

#include <algorithm>

#include "account/AccountRows.h"
#include "account/LoginScene.h"
#include "app/AppFont.h"
#include "app/Helpers.h"
#include "app/TexturePackerDialog.h"
#include "app/TouchAnswer.h"
#include "app/UserHead.h"
#include "engine/actions/MoveTo.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/shaders/ProgramState.h"
#include "engine/shaders/ShaderProgram.h"
#include "engine/shaders/ShaderProgramCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "kits/ShareSdk.h"
#include "net/Http.h"
#include "store/DataTableFile.h"
#include "store/DataTableUser.h"

namespace {

const engine::Color4B kOrange{198, 114, 12, 255};

// Half of the space a node takes in its parent, its own scale included: a label 100 wide at scale
// 0.5 gives 25. The builders position nodes by their centres, hence halves.
engine::Size halfSize(const engine::Node* node) {
    const engine::Size size = node->getContentSize();
    return {size.width * node->getScaleX() / 2, size.height * node->getScaleY() / 2};
}

// White with an orange outline, as the dialog's field captions are.
engine::Label* fieldLabel(const std::string& text, float scale) {
    engine::Label* label = engine::Label::createWithTTF(text, kFont, 16);
    if (label != nullptr) {
        label->enableOutline(kOrange, 2);
        // The inverse of the design scale: at a scale of 0.5 the label is set to 2, which cancels
        // out under a parent scaled by 0.5.
        label->setScale(1 / scale);
    }
    return label;
}

engine::Label* rowLabel(const std::string& text, float size, float scale) {
    engine::Label* label = engine::Label::createWithTTF(text, kFont, size);
    if (label != nullptr) {
        label->setTextColor(kOrange);
        label->setScale(1 / scale);
    }
    return label;
}

// A touch area of a chosen size. Nine-patch scaling is switched on before the size is set, so that
// the button takes that size instead of its picture's.
engine::Button* emptyButton(const engine::Size& size) {
    engine::Button* button = engine::Button::create("Empty.png", "Empty.png");
    if (button != nullptr) {
        button->setScale9Enabled(true);
        button->setContentSize(size);
    }
    return button;
}

}  // namespace

DialogPersonalCenterLayer* DialogPersonalCenterLayer::create() {
    auto* layer = new DialogPersonalCenterLayer();
    return engine::finishCreate(layer, layer->init());
}

DialogPersonalCenterLayer::~DialogPersonalCenterLayer() = default;

// Has to be called after create(): init() clears the callback, so one set earlier would be lost.
void DialogPersonalCenterLayer::setCloseCallBack(std::function<void()> callback) {
    m_closeCallBack = std::move(callback);
}

// The order of the steps matters: the builders read m_userInfo, m_scale and m_margin, the panel
// exists only after initFrame, and buildHead sets the half width from which x0 is worked out.
bool DialogPersonalCenterLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    m_self = engine::WeakPtr<DialogPersonalCenterLayer>(this);
    // A working copy. Touches and typing change it, and the table sees nothing of them until
    // hide().
    m_userInfo = DataTableUser::instance()->getActivation();
    m_closeCallBack = nullptr;

    m_scale = adaptation(engine::Vec2(1920, 1080));
    engine::Button* save =
        engine::Button::create(TexturePacker::Dialog::saveButton, TexturePacker::Dialog::saveButton,
                               "", engine::TextureResType::PLIST);
    if (!initFrame(TexturePacker::Dialog::createPersonalCenterBackgroundSprite(), save, 1.2f,
                   [this] { hide(); })) {
        return false;
    }
    const engine::Size PS = panel()->getContentSize();
    m_margin = 0.06f * PS.width;
    buildHead();
    // Left edge of the captions and choices beside the head. The head covers one margin to one
    // margin plus its width, so 0.6 of a margin stays free: with a half width of 100 and a margin
    // of 60, the head ends at 260 and x0 is 296. Without a head button the half width is 0 and x0
    // is 96.
    const float x0 = 2 * m_headHalfWidth + 1.6f * m_margin;
    buildFields(x0);
    buildSexRow(x0);
    buildRows();
    return true;
}

// Places the head button one margin from the panel's left and top edges, with the picture and its
// border as children, so that both grow with the button when it is pressed. Leaves the half sizes
// at 0 when the button cannot be made.
void DialogPersonalCenterLayer::buildHead() {
    const engine::Size PS = panel()->getContentSize();
    const float m = m_margin;
    m_headButton = engine::Button::create(TexturePacker::Dialog::personalHeadBackground,
                                          TexturePacker::Dialog::personalHeadBackground, "",
                                          engine::TextureResType::PLIST);
    if (m_headButton == nullptr) {
        return;
    }
    m_headHalfWidth = m_headButton->getContentSize().width / 2;
    m_headHalfHeight = m_headButton->getContentSize().height / 2;
    const float sw = m_headHalfWidth;
    const float sh = m_headHalfHeight;
    m_headButton->setPosition(m + sw, PS.height - sh - m);
    // The head answers a press by growing to 1.2 and has no action of its own.
    touchAnswer(
        m_headButton, [](engine::Ref*) {}, 1.2f, 1);
    panel()->addChild(m_headButton);

    std::string picture = "DefaultHead.png";
    const DataFileInfo file = DataTableFile::instance()->find(m_userInfo.headImg);
    // Both conditions are needed to leave the default picture: the row must name a head file, and
    // the file table must know that id.
    if (!m_userInfo.headImg.empty() && !file.fileName.empty()) {
        picture = fullFilePath(file.fileName);
    }
    m_headPicture = engine::Sprite::create(picture);
    // A file that is recorded may still fail to load, for instance when it is gone from the
    // device; the default picture then takes its place.
    if (m_headPicture == nullptr) {
        m_headPicture = engine::Sprite::create("DefaultHead.png");
    }
    if (m_headPicture != nullptr) {
        m_headPicture->setPosition(sw, sh);
        // Scaled by width to 80% of the button: for a button 200 wide and a picture 400 wide, 0.8
        // * 200 / 400 = 0.4, so it shows 160 wide. The border below gets 82% in the same way, a
        // little more than the picture.
        m_headPicture->setScale(0.8f * 2 * sw / m_headPicture->getContentSize().width);
        drawAsUserHead(m_headPicture);
        m_headButton->addChild(m_headPicture);
    }
    if (engine::Sprite* border = TexturePacker::Dialog::createPersonalHeadBorderSprite()) {
        border->setPosition(sw, sh);
        border->setScale(0.82f * 2 * sw / border->getContentSize().width);
        m_headButton->addChild(border);
    }
}

// Takes the panel's position as its centre and measures the point from there. For a panel of 1000
// x 600 at scale 0.5, placed at (960, 540), the panel point (200, 500) becomes 960 + (200 - 500) *
// 0.5 = 810 and 540 + (500 - 300) * 0.5 = 640.
engine::Vec2 DialogPersonalCenterLayer::panelPointInLayer(const engine::Vec2& point,
                                                          const engine::Vec2& panelPosition) const {
    const engine::Size PS = panel()->getContentSize();
    const float scale = panel()->getScale();
    return engine::Vec2(panelPosition.x + (point.x - PS.width / 2) * scale,
                        panelPosition.y + (point.y - PS.height / 2) * scale);
}

// Lays out the name and birthday captions with their backgrounds, then the edit box over the
// name's background. The birthday has a background but no edit box.
void DialogPersonalCenterLayer::buildFields(float x0) {
    const engine::Size PS = panel()->getContentSize();
    const float m = m_margin;
    const float a = m_scale;

    engine::Sprite* nameBackground = TexturePacker::Dialog::createTexteditBackgroundSprite();
    engine::Sprite* birthdayBackground = TexturePacker::Dialog::createTexteditBackgroundSprite();
    engine::Label* name = fieldLabel("姓名:", a);
    engine::Label* birthday = fieldLabel("生日:", a);
    // Both rows are built or neither: the positions below need the sizes of all four nodes.
    // m_nameField then stays null, which show(), hide() and clearAllActions() allow for.
    if (nameBackground == nullptr || birthdayBackground == nullptr || name == nullptr ||
        birthday == nullptr) {
        return;
    }
    const float tw = nameBackground->getContentSize().width / 2;
    const float th = nameBackground->getContentSize().height / 2;

    // The name's background starts 1.2 margins below the panel's top. The birthday's centre, at
    // 1.8 margins and three half heights, leaves a gap of 0.6 of a margin between the two
    // backgrounds.
    const float nameY = PS.height - 1.2f * m - th;
    const float lw = halfSize(name).width;
    name->setPosition(x0 + lw, nameY);
    // From x0 come the caption, a gap of 0.6 of a margin and the background; each is placed by its
    // centre, so the half widths add up.
    nameBackground->setPosition(x0 + 2 * lw + 0.6f * m + tw, nameY);
    panel()->addChild(name);
    panel()->addChild(nameBackground);

    const float birthdayY = PS.height - 1.8f * m - 3 * th;
    const float lwb = halfSize(birthday).width;
    birthday->setPosition(x0 + lwb, birthdayY);
    birthdayBackground->setPosition(x0 + 2 * lwb + 0.6f * m + tw, birthdayY);
    panel()->addChild(birthday);
    panel()->addChild(birthdayBackground);

    // The width is 1.44 half widths, or 72% of the background, times the design scale, because the
    // box lies in the layer and not in the panel.
    m_nameField = engine::EditBox::create(engine::Size(0.9f * tw * 1.6f * a, 2 * th), "Empty.png");
    if (m_nameField == nullptr) {
        return;
    }
    m_nameField->setFontName(kFont);
    m_nameField->setFontSize(9);
    m_nameField->setFontColor(kOrange);  // the field's background is white
    // The anchor at the left middle makes the position the start of the text, the point worked out
    // below.
    m_nameField->setAnchorPoint(engine::Vec2(0, 0.5f));
    m_nameField->setTextHorizontalAlignment(engine::TextHAlignment::LEFT);
    m_nameField->setInputMode(engine::EditBox::InputMode::SINGLE_LINE);
    m_nameField->setReturnType(engine::EditBox::KeyboardReturnType::DONE);
    m_nameField->setText(m_userInfo.userName);
    // the point a tenth into the name's field background, vertically centred
    const engine::Vec2 inField(nameBackground->getPositionX() - tw + 0.1f * tw, nameY);
    // The same panel point is converted for both resting places of the panel, so the box lies over
    // its background at the end of either slide.
    m_nameShown = panelPointInLayer(inField, panelShownPosition());
    m_nameHidden = panelPointInLayer(inField, panelHiddenPosition());
    // Starts at the hidden place; show() brings it in.
    m_nameField->setPosition(m_nameHidden);
    addChild(m_nameField);
}

void DialogPersonalCenterLayer::buildSexRow(float x0) {
    const engine::Size PS = panel()->getContentSize();
    const float m = m_margin;
    const float a = m_scale;
    // Made only to be measured and never added to the panel: its half height tells where the
    // birthday row ends.
    engine::Sprite* probe = TexturePacker::Dialog::createTexteditBackgroundSprite();
    const float th = probe != nullptr ? probe->getContentSize().height / 2 : 0;
    // One margin below the lower edge of the birthday's background, which lies at 1.8 margins and
    // four half heights from the top.
    const float y = PS.height - 2.8f * m - 4 * th;

    // The last two members point at the layer's own fields, so that one loop can build both
    // choices and still fill the girl's and the boy's pointers.
    struct Choice {
        const char* caption;
        unsigned int sex;
        engine::Button** button;
        engine::Sprite** radio;
    };
    const Choice choices[] = {{"女生", 0, &m_girlButton, &m_girlRadio},
                              {"男生", 1, &m_boyButton, &m_boyRadio}};
    float left = x0;
    for (const Choice& choice : choices) {
        engine::Sprite* radio = TexturePacker::Dialog::createRedioButtonNormalSprite();
        engine::Label* label = rowLabel(choice.caption, 16, a);
        if (radio == nullptr || label == nullptr) {
            return;
        }
        const engine::Size r = halfSize(radio);
        const engine::Size g = halfSize(label);
        // Room for the radio picture, a gap of 0.4 of a margin, the caption and another 0.4 at the
        // right, so a touch on the caption counts as well as one on the radio.
        const engine::Size size(0.8f * m + 2 * (r.width + g.width),
                                2 * std::max(r.height, g.height));
        engine::Button* button = emptyButton(size);
        if (button == nullptr) {
            return;
        }
        radio->setPosition(r.width, size.height / 2);
        label->setPosition(2 * r.width + 0.4f * m + g.width, size.height / 2);
        button->addChild(radio);
        button->addChild(label);
        button->setPosition(left + size.width / 2, y);
        left += size.width + m;
        // Copied because the handler outlives the loop and its table. The radio pictures are read
        // from the members at the touch instead, when both are set.
        const unsigned int sex = choice.sex;
        touchAnswer(
            button,
            [this, sex](engine::Ref*) {
                m_userInfo.userSex = sex;
                refreshSexRedio(m_girlRadio, m_boyRadio);
            },
            1.2f, 1);
        panel()->addChild(button);
        *choice.button = button;
        *choice.radio = radio;
    }
    // Waits for the end of the loop, as the refresh does nothing until both radio pictures exist.
    refreshSexRedio(m_girlRadio, m_boyRadio);
}

// Builds the box of three rows at the foot of the panel. Its height is 2 * ch and each row takes a
// third: with ch = 150 the lines lie at 100 and 200, and the rows are centred at 250, 150 and 50.
void DialogPersonalCenterLayer::buildRows() {
    const engine::Size PS = panel()->getContentSize();
    const float a = m_scale;
    engine::Sprite* box = TexturePacker::Dialog::createSettingsContentBackgroundSprite();
    if (box == nullptr) {
        return;
    }
    const float cw = box->getContentSize().width / 2;
    const float ch = box->getContentSize().height / 2;
    // The gap below the box equals the gap at its sides: a box 900 wide in a panel 1000 wide
    // stands 50 above the lower edge.
    box->setPosition(PS.width / 2, ch + PS.width / 2 - cw);
    panel()->addChild(box);
    for (float y : {ch / 1.5f, 2 * ch / 1.5f}) {
        if (engine::Sprite* line = TexturePacker::Dialog::createListSpaceLineSprite()) {
            line->setPosition(cw, y);
            box->addChild(line);
        }
    }
    const engine::Size rowSize(2 * cw, ch / 1.5f);
    auto addRow = [&](const char* caption, float y) -> engine::Button* {
        engine::Button* row = emptyButton(rowSize);
        if (row == nullptr) {
            return nullptr;
        }
        row->setPosition(cw, y);
        // a row without an action takes no touch from the choices it may overlap
        row->setTouchEnabled(false);
        if (engine::Label* label = rowLabel(caption, 12, a)) {
            label->setAnchorPoint(engine::Vec2(0, 0.5f));
            label->setPosition(0.06f * rowSize.width, rowSize.height / 2);
            row->addChild(label);
        }
        box->addChild(row);
        return row;
    };
    // Mirrors the captions' inset of 6% at the right end of the row.
    const float rightInset = 0.94f * rowSize.width;

    if (engine::Button* account = addRow("账户", ch + ch / 1.5f)) {
        switch (m_userInfo.loginType) {
            case DataUserInfo::Phone:
                m_accountIcon = TexturePacker::Dialog::createLoginByPhoneSprite();
                break;
            case DataUserInfo::SinaWeibo:
                m_accountIcon = TexturePacker::Dialog::createLoginByXinlangSprite();
                break;
            // Every login type other than phone and Weibo gets the WeChat picture.
            default:
                m_accountIcon = TexturePacker::Dialog::createLoginByWeChatSprite();
                break;
        }
        if (m_accountIcon != nullptr) {
            m_accountIcon->setAnchorPoint(engine::Vec2(1, 0.5f));
            m_accountIcon->setPosition(rightInset, rowSize.height / 2);
            account->addChild(m_accountIcon);
        }
    }
    if (engine::Button* cache = addRow("缓存", ch)) {
        if (engine::Label* more = rowLabel(">", 12, a)) {
            more->setAnchorPoint(engine::Vec2(1, 0.5f));
            more->setPosition(rightInset, rowSize.height / 2);
            cache->addChild(more);
        }
    }
    m_signOutRow = addRow("注销", ch - ch / 1.5f);
    if (m_signOutRow != nullptr) {
        // addRow switches touches off, so a row with an action has to switch them on again.
        m_signOutRow->setTouchEnabled(true);
        touchAnswer(
            m_signOutRow, [this](engine::Ref*) { signOut(); }, 1.05f, 1);
    }
}

// Sets both pictures each time, so the choice left behind loses its mark. A value other than 0 or
// 1 changes neither, and new radios keep the unselected picture they were made with.
void DialogPersonalCenterLayer::refreshSexRedio(engine::Sprite* girl, engine::Sprite* boy) {
    if (girl == nullptr || boy == nullptr) {
        return;
    }
    if (m_userInfo.userSex == 1) {
        girl->setSpriteFrame(TexturePacker::Dialog::redioButtonNormal);
        boy->setSpriteFrame(TexturePacker::Dialog::redioButtonSelectedBlue);
    } else if (m_userInfo.userSex == 0) {
        girl->setSpriteFrame(TexturePacker::Dialog::redioButtonSelectedOrange);
        boy->setSpriteFrame(TexturePacker::Dialog::redioButtonNormal);
    }
}

// The base class does not know the name field, so its movement is stopped here too.
void DialogPersonalCenterLayer::clearAllActions() {
    SlidingDialog::clearAllActions();
    if (m_nameField != nullptr) {
        m_nameField->stopAllActions();
    }
}

void DialogPersonalCenterLayer::show() {
    // A slide still under way is stopped first; otherwise two movements would pull the name field
    // towards different places.
    clearAllActions();
    slideIn();
    if (m_nameField != nullptr) {
        m_nameField->runAction(engine::MoveTo::create(kShowSeconds, m_nameShown));
    }
}

// Starts the slide out, takes over the typed name, stores a change and calls the owner back last.
// The name is read from the field here and nowhere else, so the copy holds the old name until
// then.
void DialogPersonalCenterLayer::hide() {
    clearAllActions();
    slideOut();
    if (m_nameField != nullptr) {
        m_nameField->runAction(engine::MoveTo::create(kShowSeconds, m_nameHidden));
        m_userInfo.userName = m_nameField->getText();
    }
    // Compared with the row as it is now, not as init() read it: closing again without a further
    // edit finds no difference once the first save is stored.
    const DataUserInfo stored = DataTableUser::instance()->getActivation();
    if (stored.userName != m_userInfo.userName || stored.userSex != m_userInfo.userSex) {
        // a stored answer would never reach the service
        const Http::Parameters form{{"userId", m_userInfo.userId},
                                    {"userName", m_userInfo.userName},
                                    {"userSex", std::to_string(m_userInfo.userSex)}};
        Http::Post(
            Http::serviceBaseUrl() + "/user/update.do", &form,
            [](Http*, std::string body) {
                engine::logf(engine::LogPriority::Error, "main", "/user/update.do success: %s \n",
                             body.c_str());
            },
            [](Http*, std::string error) {
                engine::logf(engine::LogPriority::Error, "main", "/user/update.do final: %s \n",
                             error.c_str());
            },
            false);
        // only what the dialog edits: the row may have changed since it was read at init (a
        // head picture that came later)
        AccountRows::saveProfile(m_userInfo.userId, m_userInfo.userName, m_userInfo.userSex);
    }
    // Runs whether or not something was saved, after the local row is written.
    if (m_closeCallBack) {
        m_closeCallBack();
    }
}

// Signs out on the device without waiting for the service: the row's flag, the token and the scene
// change do not depend on the answer, and both handlers ignore it.
void DialogPersonalCenterLayer::signOut() {
    DataTableUser::instance()->logout();
    // A Weibo authorisation is left as it is here; LoginCompletion::startExternalSignIn cancels
    // one that is still valid before the next sign-in.
    if (m_userInfo.loginType == DataUserInfo::WeChat) {
        sharesdk::ShareSdk::cancelAuthorize(sharesdk::kWeChat);
    }
    // without the cache: a stored answer would leave the token valid at the service
    Http::Post(
        Http::serviceBaseUrl() + "/user/auth/logout.do", nullptr, [](Http*, std::string) {},
        [](Http*, std::string) {}, false);
    // Cleared after the request is posted, since that request has no parameters of its own to say
    // who signs out.
    Http::token.set("");
    if (engine::Scene* login = LoginScene::create()) {
        engine::Director::getInstance()->replaceScene(login);
    }
}

// Passes the work to the main thread with a weak pointer and a copy of the name. The layer may be
// gone by the time the function runs, and it then does nothing.
void DialogPersonalCenterLayer::refreshPersonalHead(const std::string& fileName) {
    engine::WeakPtr<DialogPersonalCenterLayer> self = m_self;
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread([self, fileName] {
        DialogPersonalCenterLayer* layer = self.get();
        if (layer == nullptr || layer->m_headPicture == nullptr) {
            return;
        }
        // When the new picture cannot be loaded, the scale is left alone too.
        if (!layer->m_headPicture->setTexture(fullFilePath(fileName))) {
            return;
        }
        const float height = layer->m_headPicture->getContentSize().height;
        if (height > 0) {
            // Fitted by height to 93% of the head button: with a half height of 100 and a picture
            // 400 high, 100 * 0.93 / 200 = 0.465, so it shows 186 high. The size is read after the
            // texture change, as a new picture may have other measurements.
            layer->m_headPicture->setScale(layer->m_headHalfHeight * 0.93f / (height / 2));
        }
    });
}
