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
        // the phone's screen
        TapPoint,
        TapName,
        Type,
        Key,
        Snapshot,
        ExpectScene,
        ExpectPlaying,
        ExpectText,
        ExpectMessage,
        ExpectShown,
        Locate,
        Screenshot,
        What,
        // the kits' side of signing in: see KitCommands
        Verify,  // the code the last SMS brought, typed into the focused field
        Pick,    // the demo identity `number` picked for the sign-in kit; text "cancel": none
        Home,    // the home menu replaces the running scene: no scene of the app leads there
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
    // a tap's point in frame pixels from the top left
    float x = 0;
    float y = 0;
    // what a screen command names: a button, a text, a key, a file, a scene, an audio
    std::string text;
    // a snapshot's file, as given
    std::string path;
};
