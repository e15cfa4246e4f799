/*
 * Checks the two halves of driving the screen by script: Command::parse, which turns a line into a
 * kind, a text and a point, and ScreenQuery, which finds the node or place such a line speaks of.
 * The parsing tests are plain tables. The query tests build a small scene of labels, menus and
 * edit boxes on a headless-sized view, ask ScreenQuery about it, and in one case send the found
 * node a real tap. They share the one Director, so each test sets it up with its own view and
 * scene and ends it afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "Command.h"
#include "ScreenQuery.h"
#include "engine/actions/MoveTo.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Scene.h"
#include "engine/touch/TouchDispatcher.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemLabel.h"

namespace screentest {

// Sits in a named namespace because a test compares its full name, "screentest::ProbeScene";
// moving it into the unnamed namespace below would change that name.
class ProbeScene : public engine::Scene {
public:
    // The scene is initialised before it is handed out, and it is autoreleased, so callers keep a
    // plain pointer and do not delete it.
    static ProbeScene* create() {
        auto* scene = new ProbeScene();
        scene->init();
        scene->autorelease();
        return scene;
    }
};

}  // namespace screentest

namespace {

using Kind = Command::Kind;

TEST(ScreenCommandLines, AreReadWithTheirPointsNamesAndTexts) {
    struct Case {
        std::string line;
        Kind kind;
        std::string text;
        float x = 0;
        float y = 0;
    };
    // A `#` after a space starts a comment, but inside quotes it is text: "pass # word" stays
    // whole. `tap` needs two numbers to be a point, so "tap 100" is a tap on something named 100.
    // `type` alone is valid and carries an empty text.
    const Case cases[] = {
        {"tap 100 200", Kind::TapPoint, "", 100, 200},
        {"tap 12.5 0", Kind::TapPoint, "", 12.5f, 0},
        {"tap btn_register", Kind::TapName, "btn_register"},
        {"tap 注册  # the register button", Kind::TapName, "注册"},
        {"tap \"two words\"", Kind::TapName, "two words"},
        {"tap 100", Kind::TapName, "100"},
        {"type 13712345678", Kind::Type, "13712345678"},
        {"type \"pass # word\"", Kind::Type, "pass # word"},
        {"type", Kind::Type, ""},
        {"key return", Kind::Key, "return"},
        {"key backspace", Kind::Key, "backspace"},
        {"key clear", Kind::Key, "clear"},
        {"snapshot \"01 login.png\"", Kind::Snapshot, "01 login.png"},
        {"snapshot shots/menu.png", Kind::Snapshot, "shots/menu.png"},
        {"screenshot window.png", Kind::Screenshot, "window.png"},
        {"expect scene WumbleMainScene", Kind::ExpectScene, "WumbleMainScene"},
        {"expect playing 104", Kind::ExpectPlaying, "104"},
        {"expect playing scan.mp3", Kind::ExpectPlaying, "scan.mp3"},
        {"expect text 小明 # the new name", Kind::ExpectText, "小明"},
        {"locate control card 41", Kind::Locate, "control card 41"},
        {"expect message 注册成功", Kind::ExpectMessage, "注册成功"},
        {"expect shown SaveButton", Kind::ExpectShown, "SaveButton"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string error;
        const std::optional<Command> command = Command::parse(c.line, error);
        ASSERT_TRUE(command.has_value()) << error;
        EXPECT_EQ(c.kind, command->kind);
        EXPECT_EQ(c.text, command->text);
        // Exact comparison is enough here: 100, 200, 12.5 and 0 all have exact float values.
        EXPECT_EQ(c.x, command->x);
        EXPECT_EQ(c.y, command->y);
    }
}

TEST(ScreenCommandLines, ThatCannotBeDoneSayWhatIsExpected) {
    struct Case {
        std::string line;
        std::string said;
    };
    // `said` is only a part of the expected message, usually the usage of the right form. An
    // unclosed quote is reported differently by command: `tap` answers with its usage, `type` says
    // that the quote is not closed.
    const Case cases[] = {
        {"tap", "tap X Y"},
        {"tap \"open", "tap X Y"},
        {"type \"open", "not closed"},
        {"key enter", "key return"},
        {"key", "key return"},
        {"snapshot", "snapshot FILE"},
        {"expect", "expect scene"},
        {"expect scene", "expect scene"},
        {"expect weather sunny", "expect scene"},
        {"locate", "locate NAME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string error;
        EXPECT_FALSE(Command::parse(c.line, error).has_value());
        EXPECT_NE(std::string::npos, error.find(c.said)) << error;
    }
}

class ScreenQueries : public ::testing::Test {
protected:
    // The view has to exist before its design resolution is set. Frame and design size are both
    // 3:2, so NoBorder cuts nothing off and one scene unit is exactly 2 frame pixels, which the
    // coordinate test counts on.
    void SetUp() override {
        m_director->setOpenGLView(engine::GLView::createWithFrameSize("test", {960, 640}));
        m_director->getOpenGLView()->setDesignResolutionSize(480, 320,
                                                             engine::ResolutionPolicy::NoBorder);
        m_scene = screentest::ProbeScene::create();
        m_director->runWithScene(m_scene);
    }
    void TearDown() override { m_director->end(); }

    // The label is returned without a parent; a caller that wants it found has to add it to the
    // scene itself.
    engine::Label* label(const std::string& text, float x, float y) {
        engine::Label* shown = engine::Label::createWithSystemFont(text, "sans", 20);
        shown->setPosition(x, y);
        return shown;
    }
    // A menu item showing `text` at (x, y), counting its activations.
    engine::MenuItemLabel* item(const std::string& text, float x, float y, int& taps, int z = 0) {
        // The position is set on the item and its label stays at (0, 0) within it. Every item gets
        // a Menu of its own, so `z` orders whole menus against each other. The callback holds
        // `taps` by reference, so the counter must live as long as the item can be tapped.
        engine::MenuItemLabel* made =
            engine::MenuItemLabel::create(label(text, 0, 0), [&taps](engine::Ref*) { ++taps; });
        made->setPosition(x, y);
        m_scene->addChild(engine::Menu::create(made), z);
        return made;
    }

    engine::Director* m_director = engine::Director::getInstance();
    screentest::ProbeScene* m_scene = nullptr;
};

TEST_F(ScreenQueries, TheSceneIsNamedByItsClass) {
    EXPECT_EQ("screentest::ProbeScene", ScreenQuery::sceneName(m_scene));
    EXPECT_EQ("none", ScreenQuery::sceneName(nullptr));
}

TEST_F(ScreenQueries, ANameFindsWhatTakesTouchesBeforeAPlainTextAndTheTapReachesIt) {
    int taps = 0;
    m_scene->addChild(label("注册", 100, 100), 5);  // a plain text, in front
    engine::MenuItemLabel* button = item("注册", 300, 200, taps);
    const engine::Node* found = ScreenQuery::findTappable(m_scene, "注册");
    // What is found is the label inside the menu item, as that is the node carrying the text. The
    // plain label has the higher z of 5, yet it loses because it takes no touches.
    ASSERT_EQ(button->getLabel(), found);
    m_director->getTouchDispatcher()->tapNode(found);
    // The count is read only after a frame has run on the tap.
    m_director->runFrames(1);
    EXPECT_EQ(1, taps);
    // A tappable name has to match whole: the first character of the caption alone finds nothing.
    EXPECT_EQ(nullptr, ScreenQuery::findTappable(m_scene, "注"));
    EXPECT_NE(std::string::npos, ScreenQuery::tappableNames(m_scene).front().find("注册"));
}

TEST_F(ScreenQueries, AHiddenNodeIsNotFoundAndTheFrontmostOfTwoIs) {
    int backTaps = 0;
    int frontTaps = 0;
    engine::MenuItemLabel* back = item("OK", 200, 150, backTaps, 1);
    engine::MenuItemLabel* front = item("OK", 260, 150, frontTaps, 2);
    EXPECT_EQ(front->getLabel(), ScreenQuery::findTappable(m_scene, "OK"));
    // Hides the menu and not the item, so the search has to respect an invisible ancestor; the
    // other item is hidden directly further down.
    front->getParent()->setVisible(false);
    EXPECT_EQ(back->getLabel(), ScreenQuery::findTappable(m_scene, "OK"));
    back->setVisible(false);
    EXPECT_EQ(nullptr, ScreenQuery::findTappable(m_scene, "OK"));
    EXPECT_FALSE(ScreenQuery::showsText(m_scene, "OK"));
}

TEST_F(ScreenQueries, FramePixelsAndScenePointsAreTheSamePlace) {
    // 960 x 640 shows 480 x 320 at twice the size, y turned over
    const engine::Vec2 point = ScreenQuery::frameToScene({100, 40});
    // x is 100 / 2 = 50; y is 320 - 40 / 2 = 300, because frame pixels count down from the top and
    // scene points count up from the bottom.
    EXPECT_FLOAT_EQ(50, point.x);
    EXPECT_FLOAT_EQ(300, point.y);
    engine::Label* shown = label("here", 50, 300);
    m_scene->addChild(shown);
    // The way back: a node at (50, 300) must land on the pixel (100, 40) that the first conversion
    // started from.
    const engine::Vec2 pixel = ScreenQuery::nodeToFrame(shown);
    EXPECT_NEAR(100, pixel.x, 0.01);
    EXPECT_NEAR(40, pixel.y, 0.01);
    // Shown text may match in part, unlike a tappable name: "her" is found within "here".
    EXPECT_TRUE(ScreenQuery::showsText(m_scene, "her"));
}

// A caption that holds its field names the field, so a tap on it focuses the field; a
// password field is named by its placeholder, never by what was typed into it.
TEST_F(ScreenQueries, ACaptionNamesItsFieldAndAPasswordIsNoName) {
    engine::Label* phoneCaption = label("手机号", 100, 200);
    engine::EditBox* phone = engine::EditBox::create({120, 20}, engine::Scale9Sprite::create());
    phone->setPosition(60, 10);
    phoneCaption->addChild(phone);
    engine::Label* passwordCaption = label("密码", 100, 120);
    engine::EditBox* password = engine::EditBox::create({120, 20}, engine::Scale9Sprite::create());
    password->setInputFlag(engine::EditBox::InputFlag::PASSWORD);
    password->setPlaceHolder("your password");
    password->setPosition(60, 10);
    passwordCaption->addChild(password);
    auto* menu = engine::Menu::create();  // the captions sit on something that takes touches
    menu->addChild(phoneCaption);
    menu->addChild(passwordCaption);
    m_scene->addChild(menu);

    // Asking for the caption's text gives the edit box below it, not the caption node.
    EXPECT_EQ(phone, ScreenQuery::findTappable(m_scene, "手机号"));
    EXPECT_EQ(password, ScreenQuery::findTappable(m_scene, "密码"));
    // Once text is typed, the placeholder must still name the field, and the typed password must
    // appear neither as a name to search for nor in the list of names.
    password->setText("first-pass");
    EXPECT_EQ(nullptr, ScreenQuery::findTappable(m_scene, "first-pass"));
    EXPECT_EQ(password, ScreenQuery::findTappable(m_scene, "your password"));
    for (const std::string& name : ScreenQuery::tappableNames(m_scene)) {
        EXPECT_EQ(std::string::npos, name.find("first-pass")) << name;
    }
    // a caption with no field is the caption itself
    phoneCaption->removeChild(phone);
    EXPECT_EQ(phoneCaption, ScreenQuery::findTappable(m_scene, "手机号"));
}

// A node shows at rest once no action moves it, or what holds it.
TEST_F(ScreenQueries, ANodeSlidingInIsNotAtRestUntilItsActionEnds) {
    int taps = 0;
    engine::MenuItemLabel* button = item("保存", 300, 200, taps);
    EXPECT_TRUE(ScreenQuery::showsAtRest(m_scene, "保存"));
    // A text that no node shows counts as not at rest, so waiting on it cannot succeed early.
    EXPECT_FALSE(ScreenQuery::showsAtRest(m_scene, "取消"));
    // The action runs on the menu that holds the item, so the item counts as moving although it
    // has no action itself. The move takes 0.3 s: after one step of 0.2 s it is still under way,
    // after the second, at 0.4 s, it has ended.
    button->getParent()->runAction(engine::MoveTo::create(0.3f, {10, 0}));
    EXPECT_FALSE(ScreenQuery::showsAtRest(m_scene, "保存"));
    m_director->advance(0.2);
    EXPECT_FALSE(ScreenQuery::showsAtRest(m_scene, "保存"));
    m_director->advance(0.2);
    EXPECT_TRUE(ScreenQuery::showsAtRest(m_scene, "保存"));
}

}  // namespace
