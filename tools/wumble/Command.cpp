/*
 * Turns one line of text into a Command value, or into a reason why it is none. parse() splits the
 * line into words, picks a branch by the first one, checks the arguments and fills in only the
 * fields that kind uses. Numbers go through integer() and coordinate(), which refuse trailing
 * characters and values out of range. Free text such as a name or a file is read again from the
 * raw line by restOf(), since splitting into words would lose its spaces and cut it at a #.
 * Nothing is carried out here and no state is kept between lines.
 */
#include "Command.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// In seconds. The error text for wait spells the number out, so the two change together.
constexpr double kLongestWait = 3600;

// The words before the first #, so "nfc 5 # fox" gives nfc and 5. Quotes mean nothing here: a #
// inside them cuts the line too, and a quote mark stays part of its word.
std::vector<std::string> words(const std::string& line) {
    std::istringstream stream(line.substr(0, line.find('#')));
    std::vector<std::string> found;
    for (std::string word; stream >> word;) {
        found.push_back(word);
    }
    return found;
}

// Reads a whole decimal number from low to high. On failure value keeps what it had. The result is
// narrowed to int, so the limits have to fit one.
bool integer(const std::string& text, long low, long high, int& value) {
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // An empty text needs its own test, because end then points at the closing zero as it does
    // after a good number. "12a" stops at the a and is refused.
    if (text.empty() || *end != '\0' || errno != 0 || parsed < low || parsed > high) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

// What follows the verb (and `skip` more words): a quoted text as it is, else the rest of the
// line up to a comment, trimmed. Nothing when the quote is not closed.
std::optional<std::string> restOf(const std::string& line, size_t skip) {
    size_t at = line.find_first_not_of(" \t");
    // Each turn steps over one word and the blanks after it, skip + 1 words in all. For "expect
    // text Hello there" with skip 1 it passes expect and text and stops at the H. When the line
    // runs out, at becomes npos and the loop ends.
    for (size_t word = 0; word <= skip && at != std::string::npos; ++word) {
        at = line.find_first_of(" \t", at);
        at = at == std::string::npos ? at : line.find_first_not_of(" \t", at);
    }
    if (at == std::string::npos) {
        return std::string();
    }
    // Inside quotes a # and outer spaces are kept. There is no escape for a quote mark, and what
    // follows the closing one is ignored.
    if (line[at] == '"') {
        const size_t close = line.find('"', at + 1);
        if (close == std::string::npos) {
            return std::nullopt;
        }
        return line.substr(at + 1, close - at - 1);
    }
    // With no # the count is a huge number, which substr cuts down to the end of the line.
    std::string rest = line.substr(at, line.find('#', at) - at);
    // When only blanks are left, or nothing, find_last_not_of gives npos. Adding 1 wraps it to 0,
    // and the whole text is erased.
    rest.erase(rest.find_last_not_of(" \t\r") + 1);
    return rest;
}

// A frame pixel from 0 to 100000, fractions allowed. On failure value is left alone.
bool coordinate(const std::string& text, float& value) {
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // strtod also accepts "nan" and "inf". A NaN would pass both range tests, as its comparisons
    // are false, so isfinite has to catch it.
    if (text.empty() || *end != '\0' || !std::isfinite(parsed) || parsed < 0 || parsed > 100000) {
        return false;
    }
    value = static_cast<float>(parsed);
    return true;
}

}  // namespace

// parse() does not use this text, so a new command needs its line here as well. It also takes a
// few words not listed: wifi for on, exit for quit, and a number as a call state.
const char* Command::help() {
    return "commands:\n"
           "  nfc N                 lay card number N on the phone (NFC)\n"
           "  frame HEX             the card reader sends this frame, e.g. AB03002A\n"
           "  reader connect        connect the card reader\n"
           "  reader disconnect     the card reader's connection drops\n"
           "  reader card N         lay card N on the reader (the frame AB 03 N)\n"
           "  reader clear          the reader clears its card marks (the frame AB 04 00 00)\n"
           "  network on|mobile|off the phone's connectivity\n"
           "  call idle|ringing|offhook   the phone's call state\n"
           "  wait SECONDS          let the app run\n"
           "the phone's screen:\n"
           "  tap X Y               tap the frame pixel X, Y (from the top left, as in a "
           "snapshot)\n"
           "  tap NAME              tap the button, picture or text shown by that name; a\n"
           "                        field by its caption; card N: that card's cover\n"
           "  type TEXT             type into the edit box that has the focus\n"
           "  key return|backspace  press that key on the phone's keyboard\n"
           "  key clear             backspace until the focused field is empty\n"
           "  snapshot FILE         draw the running scene, web page included, into FILE (PNG;\n"
           "                        a relative FILE goes into the --snapshots folder)\n"
           "  what                  name the running scene and what on it can be tapped\n"
           "  screenshot FILE       write the whole window (screen and controls) as a PNG\n"
           "  expect scene NAME     the running scene is of that class (waits up to 10 s)\n"
           "  expect playing FILE|N an audio of that file, or of card N, plays or has played\n"
           "                        since the last expect playing (waits up to 10 s)\n"
           "  expect text TEXT      a label or field on screen shows the text (waits up to 10 s)\n"
           "  expect message TEXT   a message box showing the text has come since the last\n"
           "                        expect message (waits up to 10 s)\n"
           "  expect shown NAME     what tap NAME would tap shows, at rest: nothing moves it\n"
           "                        (waits up to 10 s)\n"
           "  locate NAME | X Y     where the button NAME, or the frame pixel X, Y, is (on the X\n"
           "                        screen in the window)\n"
           "  locate control NAME   where a control of the window is (card N, lift, ...)\n"
           "  (a TEXT or NAME may be given in double quotes, to keep spaces or a #)\n"
           "  home                  open the home menu (the app itself opens it only when a\n"
           "                        module of it goes back)\n"
           "what the phone's kits do when signing in:\n"
           "  verify                type the code the last SMS brought into the focused field,\n"
           "                        press return, and wait for the SMS service's check\n"
           "  pick N | pick cancel  the sign-in kit's person picks demo identity N, or gives up\n"
           "  help, quit";
}

// The error has to come in empty: some branches below take a text already in it as the more exact
// reason and keep it.
std::optional<Command> Command::parse(const std::string& line, std::string& error) {
    const std::vector<std::string> w = words(line);
    Command command;
    if (w.empty()) {
        // A blank line or a mere comment is no mistake: it gives a command of kind None.
        return command;
    }
    const std::string& verb = w[0];
    // Counts the words after the verb, so "reader connect" has one. On a mismatch it leaves the
    // reason in error.
    auto arguments = [&](size_t count) {
        if (w.size() != count + 1) {
            error = "\"" + verb + "\" takes " + std::to_string(count) + " argument" +
                    (count == 1 ? "" : "s");
            return false;
        }
        return true;
    };
    // Only the three-word form of "reader card N" comes here. "reader card" without a number goes
    // on to the reader branch and gets its list of forms.
    if (verb == "nfc" || (verb == "reader" && w.size() == 3 && w[1] == "card")) {
        const std::string& number = w.back();
        // For nfc the count is checked first: in a bare "nfc" the last word is the verb itself.
        if ((verb == "nfc" && !arguments(1)) || !integer(number, 0, 65535, command.number)) {
            error = error.empty() ? "a card number is 0 to 65535" : error;
            return std::nullopt;
        }
        command.kind = verb == "nfc" ? Kind::Nfc : Kind::ReaderCard;
    } else if (verb == "frame") {
        // The bytes may be written apart: "frame AB 03 00 2A" gives the same text as "frame
        // AB03002A".
        std::string hex;
        for (size_t i = 1; i < w.size(); ++i) {
            hex += w[i];
        }
        if (hex.empty()) {
            error = "\"frame\" takes the frame's bytes in hexadecimal";
            return std::nullopt;
        }
        for (char c : hex) {
            // The cast matters: isxdigit is undefined for a negative char, which a byte above 127
            // can be.
            if (!std::isxdigit(static_cast<unsigned char>(c))) {
                error = "\"" + hex + "\" is not hexadecimal";
                return std::nullopt;
            }
        }
        command.kind = Kind::Frame;
        command.hex = hex;
    } else if (verb == "reader") {
        if (!arguments(1)) {
            return std::nullopt;
        }
        if (w[1] == "connect") {
            command.kind = Kind::ReaderConnect;
        } else if (w[1] == "disconnect") {
            command.kind = Kind::ReaderDisconnect;
        } else if (w[1] == "clear") {
            command.kind = Kind::ReaderClear;
        } else {
            error = "reader connect, disconnect, card N or clear";
            return std::nullopt;
        }
    } else if (verb == "network") {
        if (!arguments(1)) {
            return std::nullopt;
        }
        // the host's codes: 0 none, 1 and 2 the two kinds of connection
        const std::string& state = w[1];
        if (state == "on" || state == "wifi") {
            command.number = 1;
        } else if (state == "mobile") {
            command.number = 2;
        } else if (state == "off") {
            command.number = 0;
        } else {
            error = "network on, mobile or off";
            return std::nullopt;
        }
        command.kind = Kind::Network;
    } else if (verb == "call") {
        if (!arguments(1)) {
            return std::nullopt;
        }
        const std::string& state = w[1];
        if (state == "idle") {
            command.number = 0;
        } else if (state == "ringing") {
            command.number = 1;
        } else if (state == "offhook") {
            // A number is passed on as the state code itself, so "call 7" gives 7.
            command.number = 2;
        } else if (!integer(state, -1000, 1000, command.number)) {
            error = "call idle, ringing, offhook or a state code";
            return std::nullopt;
        }
        command.kind = Kind::Call;
    } else if (verb == "wait") {
        if (!arguments(1)) {
            return std::nullopt;
        }
        char* end = nullptr;
        const double seconds = std::strtod(w[1].c_str(), &end);
        // "wait 0.5" is fine. A word that is no number leaves end at its first character and is
        // refused here.
        if (*end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > kLongestWait) {
            error = "wait takes 0 to 3600 seconds";
            return std::nullopt;
        }
        command.kind = Kind::Wait;
        command.seconds = seconds;
    } else if (verb == "tap") {
        // Two numbers are a point, anything else a name: "tap 100 200" is a point, "tap card 12" a
        // name. Quotes force a name, as the quote mark makes the first word no number. In "tap 12
        // card" x is already set when the name is taken, so readers must go by kind.
        if (w.size() == 3 && coordinate(w[1], command.x) && coordinate(w[2], command.y)) {
            command.kind = Kind::TapPoint;
            return command;
        }
        std::optional<std::string> name = restOf(line, 0);
        if (!name || name->empty()) {
            error = "tap X Y, or tap NAME (a button's image or text)";
            return std::nullopt;
        }
        command.kind = Kind::TapName;
        command.text = *name;
    } else if (verb == "type") {
        std::optional<std::string> text = restOf(line, 0);
        // Only an unclosed quote is refused. An empty text is allowed here, unlike in tap.
        if (!text) {
            error = "type TEXT: the quote is not closed";
            return std::nullopt;
        }
        command.kind = Kind::Type;
        command.text = *text;
    } else if (verb == "key") {
        if (!arguments(1) || (w[1] != "return" && w[1] != "backspace" && w[1] != "clear")) {
            error = "key return, key backspace or key clear";
            return std::nullopt;
        }
        command.kind = Kind::Key;
        command.text = w[1];
    } else if (verb == "what" && arguments(0)) {
        command.kind = Kind::What;
    } else if (verb == "screenshot") {
        std::optional<std::string> file = restOf(line, 0);
        if (!file || file->empty()) {
            error = "screenshot FILE";
            return std::nullopt;
        }
        command.kind = Kind::Screenshot;
        command.text = *file;
    } else if (verb == "snapshot") {
        std::optional<std::string> file = restOf(line, 0);
        const bool quoted = line.find('"') != std::string::npos;
        // Without quotes the file has to be a single word: "snapshot my pic.png" is refused, while
        // "snapshot "my pic.png"" is taken whole.
        if (!file || file->empty() || (!quoted && w.size() != 2)) {
            error = "snapshot FILE (in double quotes when it has spaces)";
            return std::nullopt;
        }
        command.kind = Kind::Snapshot;
        command.text = *file;
        command.path = *file;
    } else if (verb == "expect") {
        const std::string what = w.size() > 1 ? w[1] : "";
        // Skips the second word too. For "expect message "No #1"" the rest is "No #1", though the
        // word list was cut at the #.
        std::optional<std::string> rest = restOf(line, 1);
        if ((what != "scene" && what != "playing" && what != "text" && what != "message" &&
             what != "shown") ||
            !rest || rest->empty()) {
            error =
                "expect scene NAME, expect playing FILE or card number, expect text TEXT, "
                "expect message TEXT, expect shown NAME";
            return std::nullopt;
        }
        // The last case stands for "shown" only because the test above lets just these five words
        // through. A new one has to be added in both places.
        command.kind = what == "scene"     ? Kind::ExpectScene
                       : what == "playing" ? Kind::ExpectPlaying
                       : what == "text"    ? Kind::ExpectText
                       : what == "message" ? Kind::ExpectMessage
                                           : Kind::ExpectShown;
        command.text = *rest;
    } else if (verb == "locate") {
        std::optional<std::string> name = restOf(line, 0);
        if (!name || name->empty()) {
            error = "locate NAME, or locate control NAME";
            return std::nullopt;
        }
        command.kind = Kind::Locate;
        // The forms are not told apart here: "locate control lift" gives the text "control lift"
        // and "locate 100 200" gives "100 200".
        command.text = *name;
    } else if (verb == "verify" && arguments(0)) {
        command.kind = Kind::Verify;
    } else if (verb == "pick" && arguments(1)) {
        // "pick 3" gives number 3 and an empty text. "pick cancel" leaves number at 0 and sets the
        // text, so the text has to be looked at first.
        if (w[1] != "cancel" && !integer(w[1], 1, 99, command.number)) {
            error = "pick N, or pick cancel";
            return std::nullopt;
        }
        command.kind = Kind::Pick;
        command.text = w[1] == "cancel" ? w[1] : std::string();
    } else if (verb == "home" && arguments(0)) {
        command.kind = Kind::Home;
    } else if (verb == "help" && arguments(0)) {
        command.kind = Kind::Help;
    } else if ((verb == "quit" || verb == "exit") && arguments(0)) {
        command.kind = Kind::Quit;
    } else {
        // A known verb with a wrong count, such as "what now", also ends up here, because its
        // branch needs arguments() to hold. The reason arguments() left is then kept.
        if (error.empty()) {
            error = "unknown command \"" + verb + "\" (try help)";
        }
        return std::nullopt;
    }
    return command;
}
