/*
 * Feeds single script lines to Command::parse and compares the kind, number, path and text that
 * come back. One table holds both accepted and refused lines, so a new command form needs a row
 * here and, if users should know of it, a word in the help check at the end.
 */
#include <gtest/gtest.h>

#include "Command.h"

namespace {

// The commands a tap cannot stand for (the home menu, the kits' side of signing in), the
// snapshot and the expectations parse; wrong forms, and the per-scene drivers the generic
// taps replace, are refused with a reason.
TEST(ScreenCommand, TheKeptCommandsParseAndWrongFormsAreRefused) {
    // In a row with `parses` false the remaining fields are only fillers: the loop moves on before
    // it compares them.
    struct Case {
        const char* line;
        bool parses;
        Command::Kind kind;
        int number;
        const char* path;
        const char* text;
    };
    using Kind = Command::Kind;
    // A snapshot's file name is expected in both `path` and `text`. `pick` counts from 1, so "pick
    // 0" is refused, while "pick cancel" parses with number 0 and is told apart by its text.
    const Case cases[] = {
        {"home", true, Kind::Home, 0, "", ""},
        {"snapshot shots/menu.png", true, Kind::Snapshot, 0, "shots/menu.png", "shots/menu.png"},
        {"verify", true, Kind::Verify, 0, "", ""},
        {"pick 2", true, Kind::Pick, 2, "", ""},
        {"pick cancel", true, Kind::Pick, 0, "", "cancel"},
        {"expect message 注册成功", true, Kind::ExpectMessage, 0, "", "注册成功"},
        {"expect shown card 41", true, Kind::ExpectShown, 0, "", "card 41"},
        {"expect shown \"Wumble card reader\"", true, Kind::ExpectShown, 0, "",
         "Wumble card reader"},
        {"tap card 41", true, Kind::TapName, 0, "", "card 41"},
        {"home settings", false, Kind::None, 0, "", ""},
        {"home icon 5", false, Kind::None, 0, "", ""},
        {"home away", false, Kind::None, 0, "", ""},
        {"snapshot", false, Kind::None, 0, "", ""},
        {"snapshot a b", false, Kind::None, 0, "", ""},
        {"verify 123456", false, Kind::None, 0, "", ""},
        {"pick", false, Kind::None, 0, "", ""},
        {"pick 0", false, Kind::None, 0, "", ""},
        {"pick first", false, Kind::None, 0, "", ""},
        {"expect shown", false, Kind::None, 0, "", ""},
        {"expect nothing here", false, Kind::None, 0, "", ""},
        {"login demo", false, Kind::None, 0, "", ""},
        {"sendcode register 13712345678", false, Kind::None, 0, "", ""},
        {"wechat", false, Kind::None, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string error;
        const std::optional<Command> command = Command::parse(c.line, error);
        // An ASSERT, because the checks below dereference the optional, which is empty when a line
        // is refused.
        ASSERT_EQ(command.has_value(), c.parses) << error;
        if (!c.parses) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(command->kind, c.kind);
        EXPECT_EQ(command->number, c.number);
        EXPECT_EQ(command->path, c.path);
        EXPECT_EQ(command->text, c.text);
    }
    const std::string help = Command::help();
    for (const char* named : {"verify", "pick N", "expect message", "expect shown", "card N"}) {
        EXPECT_NE(help.find(named), std::string::npos) << named;
    }
    // The help must not offer a form that the table above shows to be refused.
    EXPECT_EQ(help.find("home icon"), std::string::npos);
}

}  // namespace
