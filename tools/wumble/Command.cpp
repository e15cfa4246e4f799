#include "Command.h"

#include "AccountCommands.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

constexpr double kLongestWait = 3600;

std::vector<std::string> words(const std::string& line) {
    std::istringstream stream(line.substr(0, line.find('#')));
    std::vector<std::string> found;
    for (std::string word; stream >> word;) {
        found.push_back(word);
    }
    return found;
}

bool integer(const std::string& text, long low, long high, int& value) {
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || parsed < low || parsed > high) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

}  // namespace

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
           "  home                  open the home menu (the app itself opens it only when a\n"
           "                        module of it goes back)\n"
           "  home settings         tap the home menu's settings button\n"
           "  home icon N           tap the home menu's icon N (0 to 11, in reading order)\n"
           "  snapshot FILE         draw the running scene, web page included, into FILE (PNG)\n"
           "signing in (the login scene):\n"
           "  login demo | login PHONE PASSWORD   sign in with a phone number and password\n"
           "  sendcode register|reset PHONE       ask for an SMS code on that panel\n"
           "  verify [CODE]         type the code (default: the last SMS) and press return\n"
           "  register PASSWORD     register the phone the code was for\n"
           "  reset PASSWORD        give that phone a new password\n"
           "  wechat, weibo         sign in through the kit; then pick N or pick cancel\n"
           "  back                  the login scene's back arrow\n"
           "  help, quit";
}

std::optional<Command> Command::parse(const std::string& line, std::string& error) {
    const std::vector<std::string> w = words(line);
    Command command;
    if (w.empty()) {
        return command;
    }
    const std::string& verb = w[0];
    auto arguments = [&](size_t count) {
        if (w.size() != count + 1) {
            error = "\"" + verb + "\" takes " + std::to_string(count) + " argument" +
                    (count == 1 ? "" : "s");
            return false;
        }
        return true;
    };
    if (verb == "nfc" || (verb == "reader" && w.size() == 3 && w[1] == "card")) {
        const std::string& number = w.back();
        if ((verb == "nfc" && !arguments(1)) || !integer(number, 0, 65535, command.number)) {
            error = error.empty() ? "a card number is 0 to 65535" : error;
            return std::nullopt;
        }
        command.kind = verb == "nfc" ? Kind::Nfc : Kind::ReaderCard;
    } else if (verb == "frame") {
        std::string hex;
        for (size_t i = 1; i < w.size(); ++i) {
            hex += w[i];
        }
        if (hex.empty()) {
            error = "\"frame\" takes the frame's bytes in hexadecimal";
            return std::nullopt;
        }
        for (char c : hex) {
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
        if (*end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > kLongestWait) {
            error = "wait takes 0 to 3600 seconds";
            return std::nullopt;
        }
        command.kind = Kind::Wait;
        command.seconds = seconds;
    } else if (verb == "home") {
        if (w.size() == 1) {
            command.kind = Kind::Home;
        } else if (w.size() == 2 && w[1] == "settings") {
            command.kind = Kind::HomeSettings;
        } else if (w.size() == 3 && w[1] == "icon" && integer(w[2], 0, 11, command.number)) {
            command.kind = Kind::HomeIcon;
        } else {
            error = "home, home settings or home icon N (0 to 11)";
            return std::nullopt;
        }
    } else if (verb == "snapshot") {
        if (!arguments(1)) {
            return std::nullopt;
        }
        command.kind = Kind::Snapshot;
        command.path = w[1];
    } else if (AccountCommands::isAccountVerb(verb)) {
        if (!AccountCommands::check(w, error)) {
            return std::nullopt;
        }
        command.kind = Kind::Account;
        command.arguments = w;
    } else if (verb == "help" && arguments(0)) {
        command.kind = Kind::Help;
    } else if ((verb == "quit" || verb == "exit") && arguments(0)) {
        command.kind = Kind::Quit;
    } else {
        if (error.empty()) {
            error = "unknown command \"" + verb + "\" (try help)";
        }
        return std::nullopt;
    }
    return command;
}
