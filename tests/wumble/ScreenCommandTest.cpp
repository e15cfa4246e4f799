#include <gtest/gtest.h>

#include "Command.h"

namespace {

TEST(ScreenCommand, TheHomeMenuAndSnapshotCommandsParseAndWrongFormsAreRefused) {
    struct Case {
        const char* line;
        bool parses;
        Command::Kind kind;
        int number;
        const char* path;
    };
    const Case cases[] = {
        {"home", true, Command::Kind::Home, 0, ""},
        {"home settings", true, Command::Kind::HomeSettings, 0, ""},
        {"home icon 0", true, Command::Kind::HomeIcon, 0, ""},
        {"home icon 11", true, Command::Kind::HomeIcon, 11, ""},
        {"snapshot shots/menu.png", true, Command::Kind::Snapshot, 0, "shots/menu.png"},
        {"home icon 12", false, Command::Kind::None, 0, ""},
        {"home icon -1", false, Command::Kind::None, 0, ""},
        {"home icon", false, Command::Kind::None, 0, ""},
        {"home settings now", false, Command::Kind::None, 0, ""},
        {"home away", false, Command::Kind::None, 0, ""},
        {"snapshot", false, Command::Kind::None, 0, ""},
        {"snapshot a b", false, Command::Kind::None, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string error;
        const std::optional<Command> command = Command::parse(c.line, error);
        ASSERT_EQ(command.has_value(), c.parses) << error;
        if (!c.parses) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(command->kind, c.kind);
        EXPECT_EQ(command->number, c.number);
        EXPECT_EQ(command->path, c.path);
    }
    EXPECT_NE(std::string(Command::help()).find("home icon N"), std::string::npos);
}

}  // namespace
