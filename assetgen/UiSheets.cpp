/*
 * Draws the app's buttons, icons, frames and backgrounds and writes them as five sprite sheets.
 * UiSheets::make() calls one function for each sheet; each fills a local SpriteSheet, using the
 * small drawing helpers here and those of Drawings, and ends by writing it under the assets
 * folder. The frame names given to add() become the keys of the property list, so renaming one
 * changes what a user of the sheet has to ask for. Within a picture the order of calls matters, as
 * later shapes cover earlier ones.
 */
#include "UiSheets.h"

#include <cstdint>
#include <initializer_list>

#include "Drawings.h"
#include "SpriteSheet.h"

namespace assetgen {

namespace {

namespace fs = std::filesystem;

const Colour kWhite = Colour::hex(0xffffff);
const Colour kOrangeInk = Colour::hex(0xc6720c);  // the dialogs' text colour (198, 114, 12)

// A button or icon of the shared look: body, pictogram, word.
struct ButtonArt {
    const char* frame;
    int width, height;
    // As 0xRRGGBB; addButtons() turns it into a Colour.
    std::uint32_t colour;
    bool round;
    Symbol symbol;
    const char* word;
};

// Adds one frame for each entry, in the order of the list, and draws it at once, so no Painter has
// to be kept by the caller.
void addButtons(SpriteSheet& sheet, std::initializer_list<ButtonArt> buttons) {
    for (const ButtonArt& art : buttons) {
        Painter& p = sheet.add(art.frame, art.width, art.height);
        Drawings::button(p, Colour::hex(art.colour), art.round, art.symbol, art.word);
    }
}

// "Wumble" in letters of many colours, each with a white rim.
void logo(Painter& p, double size) {
    const char* letters[] = {"W", "u", "m", "b", "l", "e"};
    const std::uint32_t colours[] = {0xff5a5a, 0xffa53d, 0xffd12e, 0x5cc85a, 0x3aa8ff, 0xb06cf0};
    // The word is measured first so that it can be centred: each letter counts with its own width
    // plus a gap of 4% of the size, the same step that moves x in the drawing loop. The two must
    // change together.
    double total = 0;
    for (const char* letter : letters) {
        total += p.wordWidth(letter, size) + size * 0.04;
    }
    double x = (p.width() - total) / 2;
    for (int i = 0; i < 6; ++i) {
        const double w = p.wordWidth(letters[i], size);
        // Letters go up and down in turn, y growing downwards: at size 150 the "W" sits 6 pixels
        // above the middle, the "u" 6 below, and so on.
        const double lift = (i % 2 == 0 ? -1 : 1) * size * 0.04;
        // The shadow is the same letter in faint black, 4% of the size lower. It is drawn first so
        // that the coloured letter covers all but its lower edge.
        p.word(letters[i], x + w / 2, p.height() / 2 + lift + size * 0.04, size,
               Colour{0, 0, 0, 0.2}, 0, Colour{0, 0, 0, 0.2}, size * 0.06);
        p.word(letters[i], x + w / 2, p.height() / 2 + lift, size, Colour::hex(colours[i]), 0,
               kWhite, size * 0.06);
        x += w + size * 0.04;
    }
}

// A rounded frame for nine-slice use: the middle stretches, the corners keep their curve.
void panelFrame(Painter& p, Colour fill, Colour border, double radius, double borderWidth) {
    // A stroke lies half on each side of its path, so the path is moved in by half the border and
    // one pixel more for the smoothed edge. A border of 6 gives an inset of 4, and its outer edge
    // is 1 pixel inside the picture.
    const double inset = borderWidth / 2 + 1;
    p.roundedRect(inset, inset, p.width() - 2 * inset, p.height() - 2 * inset, radius);
    p.fill(fill, true);
    // Strokes the outline that was just filled, so the fill above has to leave the path in place.
    p.stroke(border, borderWidth);
}

// A dialog's board: a cream card with a coloured rim and a ribbon of dots.
void dialogBoard(Painter& p, Colour rim) {
    // Layers from back to front: shadow, rim, card, dots. At 1000 by 720 the shadow and the rim
    // are both 984 by 698 with the rim 6 pixels higher, so a strip of shadow shows below it. The
    // card is inset by 22 pixels from the rim on all four sides.
    const double w = p.width(), h = p.height();
    p.roundedRect(8, 14, w - 16, h - 22, 60);
    p.fill(Colour{0, 0, 0, 0.2});
    p.roundedRect(8, 8, w - 16, h - 22, 60);
    p.fill(rim);
    p.roundedRect(30, 30, w - 60, h - 66, 44);
    p.fillVertical(Colour::hex(0xfffaf0), Colour::hex(0xffeccc));
    // Twelve dots have eleven gaps between them, hence the division by 11: on a board 1000 wide
    // they run from x = 80 to x = 920.
    for (int i = 0; i < 12; ++i) {
        p.circle(80 + i * (w - 160) / 11, h - 34, 7);
        p.fill(Colour{1, 1, 1, 0.8});
    }
}

void ring(Painter& p, Colour colour, double widthShare, double alphaInside) {
    // Only the width is used, so the picture should be square. The radius is chosen so that the
    // stroke's outer edge ends one pixel inside the picture: with a width of 180 and a share of
    // 0.14, r is 90, the path's radius 82.7 and the stroke 12.6 wide, which reaches 89.
    const double r = p.width() / 2.0;
    p.circle(r, r, r * (1 - widthShare / 2) - 1);
    // Fills the disc in the ring's own colour: 0 leaves the middle open, 1 makes it solid.
    p.fill(Colour{colour.r, colour.g, colour.b, alphaInside}, true);
    p.stroke(colour, r * widthShare);
}

void radio(Painter& p, Colour fill, bool selected) {
    // `fill` counts only for a selected button; the other state is white with a grey rim. In a
    // picture 48 wide the path's radius is 20 and the stroke 4, so the rim ends 2 pixels from the
    // edge.
    const double r = p.width() / 2.0;
    p.circle(r, r, r - 4);
    p.fill(selected ? fill : kWhite, true);
    p.stroke(selected ? fill.darker(0.25) : Colour::hex(0xc0c0c0), 4);
    if (selected) {
        p.circle(r, r, r * 0.38);
        p.fill(kWhite);
    }
}

void toggle(Painter& p, bool on) {
    const double w = p.width(), h = p.height();
    const Colour body = on ? Colour::hex(0x5cc85a) : Colour::hex(0xc8c8d0);
    p.roundedRect(2, 2, w - 4, h - 4, h / 2);
    p.fill(body, true);
    p.stroke(body.darker(0.2), 3);
    // The knob stands at the right when on and at the left when off, and the word takes the free
    // side. At 124 by 64 the knob's centre is at 92 or 32, and the word is placed at 44.8 or 79.2.
    const double knob = on ? w - h / 2 : h / 2;
    p.circle(knob, h / 2, h / 2 - 7);
    p.fill(kWhite);
    p.word(on ? "开" : "关", on ? h * 0.7 : w - h * 0.7, h / 2, h * 0.42, kWhite, 0,
           body.darker(0.35), 1.5);
}

// The card game's product: a phone with a card laid on it.
void product(Painter& p) {
    const double w = p.width(), h = p.height();
    cairo_t* c = p.context();
    // Moving the origin first makes the phone turn about that point and not about the picture's
    // corner. Each save needs its restore, or what is drawn later would be shifted and tilted as
    // well.
    cairo_save(c);
    cairo_translate(c, w * 0.5, h * 0.55);
    cairo_rotate(c, -0.12);
    p.roundedRect(-w * 0.16, -h * 0.42, w * 0.32, h * 0.84, 36);
    p.fill(Colour::hex(0x3a3a5a));
    p.roundedRect(-w * 0.14, -h * 0.36, w * 0.28, h * 0.68, 16);
    p.fillVertical(Colour::hex(0x8fd8ff), Colour::hex(0x4ab3ff));
    cairo_restore(c);
    const std::uint32_t cards[] = {0xff6f91, 0xffd84a, 0x6fd36b};
    // Card centres lie at 20%, 50% and 80% of the width, the middle one 8% of the height higher.
    // The angles -0.35, 0 and 0.35 radians spread them like a fan.
    for (int i = 0; i < 3; ++i) {
        cairo_save(c);
        cairo_translate(c, w * (0.2 + i * 0.3), h * (0.62 - (i == 1 ? 0.08 : 0)));
        cairo_rotate(c, (i - 1) * 0.35);
        p.roundedRect(-w * 0.09, -h * 0.24, w * 0.18, h * 0.48, 20);
        p.fill(Colour::hex(cards[i]), true);
        p.stroke(kWhite, 8);
        cairo_restore(c);
    }
    // Drawn after the restore, so the symbols stand upright on tilted cards. Their positions
    // repeat the card centres worked out in the loop (0.54 is 0.62 - 0.08) and must follow any
    // change there.
    Drawings::symbol(p, Symbol::Paw, w * 0.2, h * 0.62, h * 0.22, kWhite);
    Drawings::symbol(p, Symbol::Star, w * 0.5, h * 0.54, h * 0.22, kWhite);
    Drawings::symbol(p, Symbol::Globe, w * 0.8, h * 0.62, h * 0.22, kWhite);
    p.word("放上卡片，听一听！", w / 2, h * 0.08, h * 0.09, kWhite, w * 0.9, Colour::hex(0xff6f91),
           3);
}

bool makeLogin(const fs::path& assets, const Font& font) {
    SpriteSheet sheet(font);
    // The border is nearly opaque white, so a little of what lies behind it shows through.
    panelFrame(sheet.add("LoginBorder.png", 120, 120), Colour{1, 1, 1, 0.92}, Colour::hex(0x3ab5ff),
               36, 6);
    Drawings::tile(sheet.add("LoginButton.png", 420, 120), Colour::hex(0xff9a2e), 56);
    Drawings::symbol(sheet.add("LoginEyeClose.png", 80, 56), Symbol::EyeClosed, 40, 30, 64,
                     Colour::hex(0x7a7a9a));
    Drawings::symbol(sheet.add("LoginEyeOpen.png", 80, 56), Symbol::Eye, 40, 28, 64,
                     Colour::hex(0x3ab5ff));
    addButtons(sheet, {
                          {"LoginPhone.png", 200, 200, 0x3aa8ff, true, Symbol::Phone, "Phone"},
                          {"LoginSina.png", 200, 200, 0xff5a5a, true, Symbol::Bird, "Weibo"},
                          {"LoginWechat.png", 200, 200, 0x2ec76b, true, Symbol::Chat, "WeChat"},
                      });
    logo(sheet.add("LoginTitle.png", 640, 200), 150);
    return sheet.write((assets / "Login.plist").string(), "Login.png");
}

bool makeMain(const fs::path& assets, const Font& font) {
    SpriteSheet sheet(font);
    addButtons(
        sheet,
        {
            {"MainIcoABC.png", 340, 340, 0x74b4f4, false, Symbol::None, "ABC"},
            {"MainIcoAnimalEncyclopedia.png", 340, 340, 0x7bcb4a, false, Symbol::Paw, "动物百科"},
            {"MainIcoAstronomy.png", 340, 340, 0x7d7fe8, false, Symbol::Planet, "天文"},
            {"MainIcoChineseHistory.png", 340, 340, 0xf19a5c, false, Symbol::Pagoda, "中国历史"},
            {"MainIcoWumble.png", 340, 340, 0xff6f91, false, Symbol::Cards, "Wumble"},
            {"MainIcoZorple.png", 340, 340, 0x29b6d6, false, Symbol::Rocket, "Zorple"},
            {"MainIcoEarth.png", 340, 340, 0x3fb6e8, false, Symbol::Globe, "地球"},
            {"MainIcoFamousPainting.png", 340, 340, 0xb57be8, false, Symbol::Painting, "名画"},
            {"MainIcoHistoryOfTheWorld.png", 340, 340, 0xeaa52a, false, Symbol::Castle, "世界历史"},
            {"MainIcoMonth.png", 340, 340, 0xff7a59, false, Symbol::Calendar, "日历"},
            {"MainIcoPiano.png", 340, 340, 0x5c6bc0, false, Symbol::Piano, "钢琴"},
            {"MainIcoRhythmGame.png", 340, 340, 0xffb300, false, Symbol::Drum, "节奏游戏"},
            {"MainMessage.png", 130, 130, 0x3aa8ff, true, Symbol::Envelope, "消息"},
            {"MainNotice.png", 130, 130, 0xffa53d, true, Symbol::Bell, "通知"},
            {"MainSetting.png", 130, 130, 0x8a8ad8, true, Symbol::Gear, "设置"},
        });
    Painter& badge = sheet.add("MainNewMessage.png", 48, 48);
    // Radius 21 plus half of the 4 pixel rim makes 23, one pixel short of the picture's edge at
    // 24.
    badge.circle(24, 24, 21);
    badge.fill(Colour::hex(0xff3b3b), true);
    badge.stroke(kWhite, 4);
    badge.word("新", 24, 24, 24, kWhite);
    // The 1 fills the ring completely, giving a solid disc.
    ring(sheet.add("MainUserHeadBackground.png", 180, 180), Colour::hex(0xffd84a), 0.14, 1);
    return sheet.write((assets / "Main.plist").string(), "Main.png");
}

bool makeDialog(const fs::path& assets, const Font& font) {
    SpriteSheet sheet(font);
    addButtons(sheet, {
                          {"ConfirmButton.png", 360, 120, 0xff9a2e, false, Symbol::None, "确定"},
                          {"SaveButton.png", 360, 120, 0x4fc24a, false, Symbol::None, "保存"},
                      });
    Painter& line = sheet.add("ListSpaceLine.png", 860, 4);
    // The rectangle goes straight onto the cairo context, where it becomes the current path that
    // the Painter's fill then uses.
    cairo_rectangle(line.context(), 0, 0, 860, 4);
    // The text colour of the dialogs at 45% opacity.
    line.fill(Colour{kOrangeInk.r, kOrangeInk.g, kOrangeInk.b, 0.45});
    const struct {
        const char* frame;
        std::uint32_t colour;
        Symbol symbol;
    } signIns[] = {{"LoginByPhone.png", 0x3aa8ff, Symbol::Phone},
                   {"LoginByWeChat.png", 0x2ec76b, Symbol::Chat},
                   {"LoginByXinlang.png", 0xff5a5a, Symbol::Bird}};
    for (const auto& signIn : signIns) {
        Painter& p = sheet.add(signIn.frame, 72, 72);
        // These small icons carry no word, so they are put together from a disc and a symbol
        // instead of going through addButtons().
        Drawings::disc(p, Colour::hex(signIn.colour));
        Drawings::symbol(p, signIn.symbol, 36, 36, 40, kWhite);
    }
    dialogBoard(sheet.add("PersonalCenterBackground.png", 1000, 720), Colour::hex(0xffa53d));
    dialogBoard(sheet.add("SettingBackground.png", 1000, 720), Colour::hex(0x3ab5ff));
    Painter& headButton = sheet.add("PersonalHeadBackground.png", 220, 220);
    Drawings::disc(headButton, Colour::hex(0x8fd8ff));
    // With 0 inside, only the ring is drawn and its middle stays clear.
    ring(sheet.add("PersonalHeadBorder.png", 200, 200), kWhite, 0.1, 0);
    radio(sheet.add("RedioButtonNormal.png", 48, 48), kWhite, false);
    radio(sheet.add("RedioButtonSelectedBlue.png", 48, 48), Colour::hex(0x3aa8ff), true);
    radio(sheet.add("RedioButtonSelectedOrange.png", 48, 48), Colour::hex(0xff9a2e), true);
    panelFrame(sheet.add("SettingsContentBackground.png", 860, 290), kWhite, Colour::hex(0xffd9a0),
               36, 5);
    toggle(sheet.add("SwichEnabled.png", 124, 64), true);
    toggle(sheet.add("SwichNormal.png", 124, 64), false);
    panelFrame(sheet.add("TexteditBackground.png", 380, 64), kWhite, Colour::hex(0xffb45a), 30, 4);
    return sheet.write((assets / "Dialog.plist").string(), "Dialog.png");
}

// The card groups: button, icon and card-area colours.
struct GroupArt {
    // Becomes part of two frame names in makeWumbleMain(), so it must keep its exact spelling and
    // case.
    const char* id;
    // Written out in full because it does not follow from `id`: "historyChronology" goes with
    // "wumble_home_chinese.png".
    const char* homeFrame;
    std::uint32_t colour;
    Symbol symbol;
    const char* title;
    // For the round icon, which at 140 pixels has less room than the home button.
    const char* shortTitle;
};

// A new row adds three frames to the WumbleMain sheet without further code.
const GroupArt kGroups[] = {
    {"animal", "wumble_home_animal.png", 0x7bcb4a, Symbol::Paw, "动物百科", "动物"},
    {"ABC", "wumble_home_abc.png", 0x4f9ef0, Symbol::None, "ABC", "ABC"},
    {"astronomy", "wumble_home_sky.png", 0x7d7fe8, Symbol::Planet, "天文", "天文"},
    {"earth", "wumble_home_earth.png", 0x3fb6e8, Symbol::Globe, "地球", "地球"},
    {"worldHistory", "wumble_home_history.png", 0xeaa52a, Symbol::Castle, "世界历史", "世界"},
    {"historyChronology", "wumble_home_chinese.png", 0xf19a5c, Symbol::Pagoda, "中国历史", "中国"},
};

bool makeWumbleMain(const fs::path& assets, const Font& font) {
    SpriteSheet sheet(font);
    addButtons(
        sheet,
        {
            {"wumble_back.png", 120, 120, 0xff9a2e, true, Symbol::Arrow, "返回"},
            {"wumble_icon_goback.png", 100, 100, 0xff9a2e, true, Symbol::Arrow, "返回"},
            {"guess_card_list_back.png", 120, 120, 0xff9a2e, true, Symbol::Arrow, "返回"},
            {"wumble_home_icon_gohome.png", 100, 100, 0x4fc24a, true, Symbol::House, "首页"},
            {"wumble_home_icon_blueteeth_yes.png", 100, 100, 0x3aa8ff, true, Symbol::Bluetooth,
             "蓝牙"},
            {"wumble_home_icon_nfc_on.png", 100, 100, 0x2ec76b, true, Symbol::Nfc, "NFC"},
            {"wumble_bluesearch_pic_blue.png", 240, 240, 0x3aa8ff, true, Symbol::Reader, "读卡器"},
        });
    // "not connected" and "off" carry a red stroke across
    const struct {
        const char* frame;
        Symbol symbol;
        const char* word;
    } offIcons[] = {{"wumble_home_icon_blueteeth_no.png", Symbol::Bluetooth, "蓝牙"},
                    {"wumble_home_icon_nfc_off.png", Symbol::Nfc, "NFC"}};
    for (const auto& icon : offIcons) {
        Painter& p = sheet.add(icon.frame, 100, 100);
        Drawings::button(p, Colour::hex(0xa8a8b8), true, icon.symbol, icon.word);
        // The stroke runs from corner to corner of the middle part, and after the button, so that
        // it lies on top of the symbol.
        cairo_move_to(p.context(), 24, 24);
        cairo_line_to(p.context(), 76, 76);
        p.stroke(Colour::hex(0xff3b3b), 7);
    }
    // Each group gets a home button, a round icon and a list background. The row "animal" makes
    // wumble_home_animal.png, guess_card_group_icon_animal.png and guess_card_list_bg_animal.png.
    for (const GroupArt& group : kGroups) {
        const std::string id = group.id;
        const Colour colour = Colour::hex(group.colour);
        Drawings::button(sheet.add(group.homeFrame, 240, 300), colour, false, group.symbol,
                         group.title);
        Drawings::button(sheet.add("guess_card_group_icon_" + id + ".png", 140, 140), colour, true,
                         group.symbol, group.shortTitle);
        panelFrame(sheet.add("guess_card_list_bg_" + id + ".png", 160, 160), Colour{1, 1, 1, 0.85},
                   colour.darker(0.2), 40, 8);
    }
    Painter& radar = sheet.add("wumble_bluesearch_pic_background.png", 440, 440);
    ring(radar, kWhite, 0.06, 0.35);
    // wide enough for a reader's name in the scene's label on every screen size
    Painter& bubble = sheet.add("wumble_bluesearch_pic_fontbj.png", 560, 150);
    panelFrame(bubble, kWhite, Colour::hex(0x35a1ec), 72, 7);
    // As the tallest picture it is packed first, and the 800 wide product picture that comes next
    // no longer fits beside it, so the background has a shelf to itself.
    Drawings::landscape(sheet.add("wumble_home_bj.png", 1920, 1080), Colour::hex(0x7fd0ff),
                        Colour::hex(0xd8f3ff), Colour::hex(0x7bcb4a));
    logo(sheet.add("wumble_home_pic_logo.png", 560, 170), 130);
    product(sheet.add("wumble_home_pic_product.png", 800, 486));
    // The "Wumble" folder need not exist yet, since write() creates the folder of the property
    // list.
    return sheet.write((assets / "Wumble" / "WumbleMain.plist").string(), "WumbleMain.png");
}

bool makeWumbleUpdate(const fs::path& assets, const Font& font) {
    SpriteSheet sheet(font);
    Painter& p = sheet.add("wumble_update_background.png", 1920, 1080);
    Drawings::landscape(p, Colour::hex(0x6a5acd), Colour::hex(0xffc1e3), Colour::hex(0x5cc85a));
    Drawings::cloud(p, 420, 300, 380);
    Drawings::cloud(p, 1610, 470, 300);
    // logo() centres the word in the picture it is given, so it gets one of its own that is then
    // laid on the background. This Painter is not added to the sheet and makes no frame.
    Painter title(1000, 300, font);
    logo(title, 220);
    // 460 is (1920 - 1000) / 2, which centres the title across the background.
    cairo_set_source_surface(p.context(), title.surface(), 460, 360);
    cairo_paint(p.context());
    Drawings::symbol(p, Symbol::Cards, 960, 780, 200, kWhite);
    return sheet.write((assets / "Wumble" / "WumbleUpdate.plist").string(), "WumbleUpdate.png");
}

}  // namespace

// Runs the sheets in the order of the table and stops at the first that fails; sheets already
// written stay on disk.
bool UiSheets::make(const fs::path& assets, const Font& font, std::string* error) {
    const struct {
        // Used only in the error message; the functions hold the real paths.
        const char* name;
        bool (*make)(const fs::path&, const Font&);
    } sheets[] = {{"Login", makeLogin},
                  {"Main", makeMain},
                  {"Dialog", makeDialog},
                  {"Wumble/WumbleMain", makeWumbleMain},
                  {"Wumble/WumbleUpdate", makeWumbleUpdate}};
    for (const auto& sheet : sheets) {
        if (!sheet.make(assets, font)) {
            *error = std::string("cannot write the sheet ") + sheet.name;
            return false;
        }
    }
    return true;
}

}  // namespace assetgen
