/*
 * Drives edit boxes without a real keyboard, typing into a box directly or through whichever one
 * has the focus, and checks the text kept, the text shown and the delegate calls made. Boxes from
 * makeBox() report to one shared RecordingDelegate, so the order of events across two boxes can be
 * compared as a single list. The fixture writes a transparent picture into a search path of its
 * own, because create() returns null when the background file is missing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "TestImages.h"
#include "engine/core/FileUtils.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/touch/TouchDispatcher.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/EditBoxDelegate.h"
#include "support/TestEnvironment.h"

namespace {

using engine::EditBox;

// Turns each call into a short text. A change records the text it is handed, while a return asks
// the box for its text at that moment.
class RecordingDelegate : public engine::EditBoxDelegate {
public:
    void editBoxEditingDidBegin(EditBox*) override { events.push_back("began"); }
    void editBoxEditingDidEnd(EditBox*) override { events.push_back("ended"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override {
        events.push_back("changed " + text);
    }
    void editBoxReturn(EditBox* box) override { events.push_back("return " + box->getText()); }

    std::vector<std::string> events;
};

class EditBoxes : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // FileUtils is shared, so its search paths are saved before the change and put back in
        // TearDown().
        m_searchPaths = engine::FileUtils::getInstance()->getSearchPaths();
        m_dir = testsupport::makeTempDir("editboxes");
        engine::FileUtils::getInstance()->addSearchPath(m_dir, true);
        enginetest::writeSolidPng(m_dir + "Empty.png", 12, 12, {0, 0, 0, 0});
    }
    void TearDown() override {
        engine::FileUtils::getInstance()->setSearchPaths(m_searchPaths);
        EngineTest::TearDown();
    }

    // The box gets a pointer to the fixture's own delegate. A maxLength of 0 does not block
    // typing: the second box of the focus test has it and still takes its "x".
    EditBox* makeBox(EditBox::InputMode mode, int maxLength) {
        EditBox* box = EditBox::create({200, 40}, "Empty.png");
        box->setInputMode(mode);
        box->setMaxLength(maxLength);
        box->setDelegate(&m_delegate);
        return box;
    }

    RecordingDelegate m_delegate;
    std::vector<std::string> m_searchPaths;
    std::string m_dir;
};

TEST_F(EditBoxes, ABoxHasItsSizeAndANineSliceBackgroundOfIt) {
    EXPECT_EQ(nullptr, EditBox::create({200, 40}, "missing.png"));
    EditBox* box = EditBox::create({200, 40}, "Empty.png");
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(engine::Size(200, 40), box->getContentSize());
    ASSERT_NE(nullptr, box->getBackground());
    EXPECT_EQ(engine::Size(200, 40), box->getBackground()->getContentSize());
    box->setFontSize(12);
    box->setReturnType(EditBox::KeyboardReturnType::DONE);
    EXPECT_EQ(EditBox::KeyboardReturnType::DONE, box->getReturnType());
    EXPECT_EQ(12, box->getFontSize());
    // The mode was not set in this test, so this is the default.
    EXPECT_EQ(EditBox::InputMode::SINGLE_LINE, box->getInputMode());
}

TEST_F(EditBoxes, TypedTextStopsAtTheMaximumLengthInCharacters) {
    EditBox* box = makeBox(EditBox::InputMode::SINGLE_LINE, 4);
    box->openKeyboard();
    box->insertText("ab");
    box->insertText("你好吗");  // two of three fit; a CJK character is one
    EXPECT_EQ("ab你好", box->getText());
    // The box is full, so the text stays and no event is recorded. setText() further down is cut
    // to four characters as well, and is not reported either: the list ends with the deletion.
    box->insertText("c");
    EXPECT_EQ("ab你好", box->getText());
    box->deleteBackward();
    EXPECT_EQ("ab你", box->getText());
    box->setText("123456");
    EXPECT_EQ("1234", box->getText());
    EXPECT_EQ((std::vector<std::string>{"began", "changed ab", "changed ab你好", "changed ab你"}),
              m_delegate.events);
}

TEST_F(EditBoxes, TheInputModeFiltersWhatIsTyped) {
    struct {
        EditBox::InputMode mode;
        std::string typed;
        std::string kept;
    } cases[] = {
        {EditBox::InputMode::NUMERIC, "13a8-0 0", "13800"},
        {EditBox::InputMode::PHONE_NUMBER, "+86 138x", "+86 138"},
        {EditBox::InputMode::DECIMAL, "1.5.2", "1.52"},
        {EditBox::InputMode::SINGLE_LINE, "a\nb", "ab"},
        {EditBox::InputMode::ANY, "a\nb", "a\nb"},
    };
    for (const auto& c : cases) {
        // 13 characters are more than the longest text typed here, so whatever is missing was
        // filtered out and not cut off. In the decimal case just the second point goes and the
        // digit after it stays: "1.5.2" becomes "1.52".
        EditBox* box = makeBox(c.mode, 13);
        box->insertText(c.typed);
        EXPECT_EQ(c.kept, box->getText()) << c.typed;
    }
}

TEST_F(EditBoxes, APasswordIsShownMaskedAndAnEmptyBoxShowsItsPlaceholder) {
    EditBox* box = makeBox(EditBox::InputMode::SINGLE_LINE, 16);
    box->setPlaceHolder("密码");
    EXPECT_EQ("密码", box->getDisplayedText());
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    box->insertText("pw你");
    EXPECT_EQ("pw你", box->getText());
    const std::string mask = EditBox::kMaskCharacter;
    // One mask for each character and not for each byte: "pw你" is 5 bytes in UTF-8 but shows 3
    // masks.
    EXPECT_EQ(mask + mask + mask, box->getDisplayedText());
    EXPECT_EQ(mask + mask + mask, box->getTextLabel()->getString());
}

TEST_F(EditBoxes, ATapFocusesTheBoxAndTheKeyboardTypesIntoIt) {
    engine::Scene* scene = runNewScene();
    EditBox* first = makeBox(EditBox::InputMode::NUMERIC, 6);
    EditBox* second = makeBox(EditBox::InputMode::SINGLE_LINE, 0);
    first->setPosition(240, 100);
    second->setPosition(240, 200);
    scene->addChild(first);
    scene->addChild(second);
    // No box has the focus yet, so the typed text finds no receiver.
    EXPECT_FALSE(EditBox::typeText("1"));

    m_director->getTouchDispatcher()->tapNode(first);
    EXPECT_EQ(first, EditBox::getFocused());
    EXPECT_TRUE(EditBox::typeText("12"));
    // Return also ends the editing and gives up the focus; the delegate hears "ended" before
    // "return 12".
    EXPECT_TRUE(EditBox::pressReturnOnFocused());
    EXPECT_EQ(nullptr, EditBox::getFocused());

    m_director->getTouchDispatcher()->tapNode(second);
    EditBox::typeText("x");
    // The box that loses the focus reports "ended" before the new one reports "began", and no
    // return event comes with it.
    m_director->getTouchDispatcher()->tapNode(first);  // the focus moves on
    EXPECT_EQ(first, EditBox::getFocused());
    EXPECT_EQ((std::vector<std::string>{"began", "changed 12", "ended", "return 12", "began",
                                        "changed x", "ended", "began"}),
              m_delegate.events);

    // a box that leaves the stage loses the focus quietly
    first->removeFromParent();
    EXPECT_EQ(nullptr, EditBox::getFocused());
    // Still the eight events listed above, so removal did not add an "ended".
    EXPECT_EQ(8u, m_delegate.events.size());
}

// Malformed bytes are one character each broken sequence, and never pass for what an
// overlong form of them would spell.
TEST_F(EditBoxes, MalformedTextCountsOneCharacterASequenceAndPassesNoFilter) {
    EditBox* box = makeBox(EditBox::InputMode::SINGLE_LINE, 3);
    // Three characters fit: "a", the pair C0 AF and the cut-short E4 BD, so "b" and "c" are
    // dropped. The literal is split because the escape \xBD would otherwise take in "bc" as
    // further hex digits.
    box->setText(
        "a\xC0\xAF\xE4\xBD"
        "bc");  // overlong "/", cut-short CJK
    EXPECT_EQ("a\xC0\xAF\xE4\xBD", box->getText());
    // Takes away both bytes of the broken sequence, not just the last one.
    box->deleteBackward();
    EXPECT_EQ("a\xC0\xAF", box->getText());

    // an overlong "1", a surrogate and a lead past U+10FFFF, between digits
    EditBox* digits = makeBox(EditBox::InputMode::NUMERIC, 13);
    // E0 80 B1 carries the bits of 0x31, the digit 1. Decoded without a check for overlong forms,
    // it would pass the digit filter.
    digits->insertText(
        "4\xE0\x80\xB1"
        "2\xED\xA0\x80"
        "3\xF5\x80\x80\x80");
    EXPECT_EQ("423", digits->getText());
}

}  // namespace
