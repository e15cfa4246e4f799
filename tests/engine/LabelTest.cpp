/*
 * Measures text labels with a real font and compares their size and line layout with figures that
 * can be worked out by hand. That works because a CJK character is as wide as the font size, so
 * two of them at size 20 take 40. Changes to string, box, alignment, outline or font size are each
 * read back straight away, so a label has to bring its layout up to date before it answers.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "EngineFixture.h"
#include "engine/nodes/Label.h"
#include "engine/text/FontCache.h"
#include "engine/text/FontFace.h"
#include "support/TestEnvironment.h"

namespace {

// The CJK font of the system; its CJK characters are one em wide.
constexpr const char* kFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

class Labels : public enginetest::EngineTest {};

TEST_F(Labels, ALabelIsAsLargeAsItsTextInTheFont) {
    engine::Label* label = engine::Label::createWithTTF("你好", kFont, 20);
    ASSERT_NE(nullptr, label);
    const float lineHeight = label->getLineHeight();
    // The exact line height depends on the font, so it is only bounded here, between 1 and 1.5
    // times the font size, and used as the unit for later heights.
    EXPECT_GT(lineHeight, 20.0f);
    EXPECT_LT(lineHeight, 30.0f);
    EXPECT_NEAR(40.0f, label->getContentSize().width, 0.5f);
    EXPECT_FLOAT_EQ(lineHeight, label->getContentSize().height);
    EXPECT_EQ(engine::Vec2(0.5f, 0.5f), label->getAnchorPoint());

    // measured, not counted: narrow letters take less room than wide ones
    engine::Label* narrow = engine::Label::createWithTTF("iiii", kFont, 20);
    engine::Label* wide = engine::Label::createWithTTF("WWWW", kFont, 20);
    ASSERT_NE(nullptr, narrow);
    ASSERT_NE(nullptr, wide);
    // Even doubled, four narrow letters are narrower than four wide ones, which a fixed width per
    // character could not give.
    EXPECT_LT(narrow->getContentSize().width * 2, wide->getContentSize().width);

    label->setString("你好你好");
    EXPECT_NEAR(80.0f, label->getContentSize().width, 0.5f);
    label->setString("你好\n你");
    // The width is that of the longest line, two characters of 20, and not of the whole string.
    EXPECT_NEAR(40.0f, label->getContentSize().width, 0.5f);
    EXPECT_FLOAT_EQ(2 * lineHeight, label->getContentSize().height);
    label->setString("");
    // Empty text has no height either; it does not keep one line's worth.
    EXPECT_EQ(engine::Size(), label->getContentSize());

    EXPECT_EQ(nullptr, engine::Label::createWithTTF("x", "fonts/missing.ttf", 20));
    // a file that is no font is refused like a missing one
    const std::string notAFont = testsupport::makeTempDir("fonts") + "broken.ttf";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // label tries to open it.
    std::ofstream(notAFont) << "not a font";
    EXPECT_EQ(nullptr, engine::Label::createWithTTF("x", notAFont, 20));
}

TEST_F(Labels, AWidthBreaksTheLinesAndAlignmentPlacesThem) {
    // ten CJK characters of 20 in a box 100 wide: two lines of five
    engine::Label* label = engine::Label::createWithTTF("一二三四五六七八九十", kFont, 20, {100, 0},
                                                        engine::TextHAlignment::CENTER);
    ASSERT_NE(nullptr, label);
    const float lineHeight = label->getLineHeight();
    // The box gave a height of 0, which leaves the height to follow from the number of lines.
    EXPECT_EQ(engine::Size(100, 2 * lineHeight), label->getContentSize());
    const engine::TextLayout& layout = label->getLayout();
    ASSERT_EQ(2u, layout.lines.size());
    EXPECT_EQ(5u, layout.lines[0].glyphs.size());
    // Baselines are measured upwards, so the first line has the larger value.
    EXPECT_GT(layout.lines[0].baseline, layout.lines[1].baseline);

    // words stay whole
    label->setString("aaaa bbbb cccc");
    // Each line ends up with a single four-letter word. The space at a break yields no glyph, or a
    // line would count five.
    label->setDimensions(60, 0);
    for (const auto& line : label->getLayout().lines) {
        EXPECT_LE(line.width, 60.0f);
        EXPECT_EQ(4u, line.glyphs.size());
    }

    // a closing comma never starts a line: the character before it goes down with it
    label->setDimensions(100, 0);
    label->setString("一二三四五，六");
    // Seven characters of 20, five to a line, would put the comma first on the second line. The
    // fifth character moves down with it, so the lines hold 4 and 3.
    ASSERT_EQ(2u, label->getLayout().lines.size());
    EXPECT_EQ(4u, label->getLayout().lines[0].glyphs.size());
    EXPECT_EQ(3u, label->getLayout().lines[1].glyphs.size());

    // a centred line of 40 in 100 starts at 30
    label->setString("你好");
    label->setDimensions(100, 50);
    // With both sides given, the label takes the size of the box, not of the text in it.
    EXPECT_EQ(engine::Size(100, 50), label->getContentSize());
    ASSERT_EQ(1u, label->getLayout().lines.size());
    EXPECT_NEAR(30.0f, label->getLayout().lines[0].glyphs[0].x, 0.5f);
    label->setAlignment(engine::TextHAlignment::RIGHT);
    // Flush right, the last character starts at 100 - 20 = 80.
    EXPECT_NEAR(80.0f, label->getLayout().lines[0].glyphs.back().x, 0.5f);
}

TEST_F(Labels, AnOutlineWidensTheLabelOnEverySide) {
    engine::Label* label = engine::Label::createWithTTF("你好", kFont, 16);
    ASSERT_NE(nullptr, label);
    const engine::Size plain = label->getContentSize();
    label->enableOutline({198, 114, 12, 255}, 2);
    label->setTextColor({255, 255, 255, 255});
    EXPECT_EQ(2, label->getOutlineSize());
    // An outline of 2 adds 2 on the left and 2 on the right, and the same above and below: 4 on
    // each axis.
    EXPECT_FLOAT_EQ(plain.width + 4, label->getContentSize().width);
    EXPECT_FLOAT_EQ(plain.height + 4, label->getContentSize().height);
    label->disableEffect();
    // Turning the effect off must give the former size back exactly.
    EXPECT_EQ(plain, label->getContentSize());
}

TEST_F(Labels, TheSystemFontStandsInForAnyFontName) {
    engine::Label* label = engine::Label::createWithSystemFont("正在检查更新...", "", 12);
    ASSERT_NE(nullptr, label);
    EXPECT_TRUE(label->isSystemFont());
    EXPECT_EQ(engine::FontCache::getInstance()->getSystemFontFile(), label->getFontPath());
    // The six CJK characters alone take 6 * 12 = 72, and the three dots make the text wider still.
    EXPECT_GT(label->getContentSize().width, 6 * 12.0f);
    engine::Label* named = engine::Label::createWithSystemFont("x", "Arial", 12);
    ASSERT_NE(nullptr, named);
    // Naming a font makes no difference: both labels use the same system font file.
    EXPECT_EQ(label->getFontPath(), named->getFontPath());
    // Kept before the size changes, because the next check compares the label with its own former
    // width.
    const float small = label->getContentSize().width;
    label->setSystemFontSize(24);
    // Doubling the font size doubles the width, give or take 1 for the whole line.
    EXPECT_NEAR(2 * small, label->getContentSize().width, 1.0f);
}

}  // namespace
