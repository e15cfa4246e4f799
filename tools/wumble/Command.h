// Any thread (a value).
#pragma once

#include <optional>
#include <string>
#include <vector>

// One line of the desktop program's input: what the user does to the phone and its devices.
struct Command {
    enum class Kind {
        None,  // an empty line or a comment
        Nfc,
        Frame,
        ReaderConnect,
        ReaderDisconnect,
        ReaderCard,
        ReaderClear,
        Network,
        Call,
        Wait,
        Home,          // the home menu replaces the running scene
        HomeSettings,  // the home menu's settings button is tapped
        HomeIcon,      // the home menu's icon `number` is tapped
        Snapshot,      // the running scene is drawn into the PNG file `path`
        Account,  // signing in: see AccountCommands
        Help,
        Quit,
    };

    // Answers nothing, with the reason in `error`, for a line that is no command.
    static std::optional<Command> parse(const std::string& line, std::string& error);
    static const char* help();

    Kind kind = Kind::None;
    // the card number, or the host's code of a connectivity or call state
    int number = 0;
    double seconds = 0;
    std::string hex;
    std::string path;
    // an account command's words
    std::vector<std::string> arguments;
};
