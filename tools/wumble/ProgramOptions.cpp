/*
 * Reads the command line into a ProgramOptions and checks that the flags fit together. parse walks
 * the arguments once: switches are stored on sight, flags with a value take the next argument, and
 * the two numeric ones go through strict parsers of their own. Rules that join two flags are
 * checked after the walk, so the order on the command line does not matter to them. An error can
 * leave the options partly filled, so they are meant for use only after Outcome::Run.
 */
#include "ProgramOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "Command.h"

namespace {

bool parseFrame(const std::string& text, engine::Size& frame) {
    int width = 0;
    int height = 0;
    char end = 0;
    // The %c is there to catch trailing text: 1920x1080 fills two fields and passes, 1920x1080p
    // fills three and is refused, and 1920x fills one and is refused. Each side may be 1 to
    // 100000.
    if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &end) != 2 || width <= 0 ||
        height <= 0 || width > 100000 || height > 100000) {
        return false;
    }
    // Written only after the checks, so a refused text leaves the caller's frame as it was.
    frame = engine::Size(static_cast<float>(width), static_cast<float>(height));
    return true;
}

bool parseFrames(const std::string& text, int& frames) {
    // strtol reports an overflow through errno and does not clear it on success, so an old error
    // left there would refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // Empty text needs its own test: strtol reads nothing, end then points at the terminator, and
    // the result would pass as 0. Both 0 and 1000000 are accepted, while 12a stops at the a and is
    // refused.
    if (text.empty() || *end != '\0' || errno != 0 || parsed < 0 || parsed > 1000000) {
        return false;
    }
    frames = static_cast<int>(parsed);
    return true;
}

}  // namespace

void ProgramOptions::printUsage() {
    // The whole text is a printf format whose closing %s takes the command help, so a percent sign
    // added to it must be doubled.
    std::printf(
        "usage: wumble [--script FILE] [--data FOLDER] [--fresh] [--service URL | --catalogue "
        "FOLDER]\n"
        "              [--password TEXT] [--audio-sink SINK]\n"
        "              [--frame WIDTHxHEIGHT] [--assets FOLDER] [--frames N] [--no-host-view]\n"
        "              [--snapshots FOLDER] [--window | --headless]\n"
        "              [--stay] [--quiet] [--help]\n"
        "  --script        read the commands from FILE (default: the terminal, or what is\n"
        "                  piped in)\n"
        "  --data          the app's data folder (default: wumble-desktop in the user's\n"
        "                  data folder)\n"
        "  --fresh         start from an empty data folder\n"
        "  --service       the web service's base URL (default: the local service, embedded)\n"
        "  --catalogue     the local service serves the cards of FOLDER: its catalogue.json\n"
        "                  (groups; cards with id, name, rfid, cover, audios) beside the\n"
        "                  pictures and sounds it names (default: the sample catalogue)\n"
        "  --password      the password of the local service's sample accounts (default: a\n"
        "                  new one each run; the program says it)\n"
        "  --audio-sink    a GStreamer sink such as \"autoaudiosink\" or \"fakesink sync=true\"\n"
        "                  (default: WUMBLE_AUDIO_SINK, else the sound output when there is one,\n"
        "                  else a fake sink)\n"
        "  --frame         the phone's screen in pixels (default 1920x1080; the window shows it\n"
        "                  scaled to fit the desktop)\n"
        "  --assets        the folder of the app's assets (default: the source tree's)\n"
        "  --frames        run this many frames at once and leave, reading no commands\n"
        "  --no-host-view  let the app create its view, as when the host made none\n"
        "  --snapshots     the folder a script's \"snapshot FILE\" writes into when FILE is\n"
        "                  relative (default: the working folder)\n"
        "  --window        show the phone's screen and its controls in a window (the default\n"
        "                  when there is a display)\n"
        "  --headless      no window, even with a display\n"
        "  --stay          with a window, keep the app running after the script's end (or its\n"
        "                  quit) until the window is closed\n"
        "  --quiet         print only the program's own lines (cards, audio, errors), not the\n"
        "                  app's log or the service's requests\n"
        "  --help          print this and leave\n\n%s\n",
        Command::help());
}

ProgramOptions::Outcome ProgramOptions::parse(int argc, char** argv, ProgramOptions& options,
                                              std::string& error) {
    // Starts at 1 because argv[0] is the program's name. A flag given twice keeps its last value;
    // --window and --headless share one field, so the later of them wins.
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        // Ends the walk at once: a faulty flag after it goes unnoticed, while one before it has
        // already been answered with an error.
        if (flag == "--help" || flag == "-h") {
            return Outcome::Help;
        }
        if (flag == "--fresh") {
            options.fresh = true;
            continue;
        }
        if (flag == "--no-host-view") {
            options.hostCreatesView = false;
            continue;
        }
        if (flag == "--window" || flag == "--headless") {
            options.display = flag == "--window" ? ProgramOptions::Display::Window
                                                 : ProgramOptions::Display::Headless;
            continue;
        }
        if (flag == "--stay") {
            options.stay = true;
            continue;
        }
        if (flag == "--quiet") {
            options.quiet = true;
            continue;
        }
        // Finds the member that a text flag fills. Null means either a numeric flag, handled
        // further down, or an unknown one, and the numeric test tells the two apart; a new text
        // flag therefore needs its line in this chain.
        std::string* text = flag == "--data"         ? &options.dataFolder
                            : flag == "--assets"     ? &options.assetsFolder
                            : flag == "--service"    ? &options.serviceUrl
                            : flag == "--catalogue"  ? &options.catalogueFolder
                            : flag == "--password"   ? &options.password
                            : flag == "--script"     ? &options.script
                            : flag == "--audio-sink" ? &options.audioSink
                            : flag == "--snapshots"  ? &options.snapshotsFolder
                                                     : nullptr;
        const bool numeric = flag == "--frame" || flag == "--frames";
        if (text == nullptr && !numeric) {
            error = "unknown flag " + flag;
            return Outcome::Error;
        }
        // Tested before ++i, so that the last argument is not overrun. The next argument is taken
        // as the value whatever it looks like: --data --fresh names a folder called --fresh and
        // does not set fresh.
        if (i + 1 >= argc) {
            error = flag + " needs a value";
            return Outcome::Error;
        }
        const std::string value = argv[++i];
        if (flag == "--frame") {
            if (!parseFrame(value, options.frame)) {
                error = "--frame: \"" + value + "\" is not WIDTHxHEIGHT in pixels";
                return Outcome::Error;
            }
        } else if (flag == "--frames") {
            if (!parseFrames(value, options.frames)) {
                error = "--frames: \"" + value + "\" is not a number of frames from 0 to 1000000";
                return Outcome::Error;
            }
        } else if (value.empty() && flag != "--password") {
            // The checks below take an empty string for a flag that was not given, so an empty
            // value is refused here. --password is the exception: its empty value is stored and
            // counts as no password in those checks.
            error = flag + " needs a value";
            return Outcome::Error;
        } else {
            *text = value;
        }
    }
    if (!options.serviceUrl.empty() && !options.password.empty()) {
        error =
            "--password: the local service's sample accounts take it, and --service names "
            "another";
        return Outcome::Error;
    }
    if (!options.serviceUrl.empty() && !options.catalogueFolder.empty()) {
        error = "--catalogue: the local service serves the folder, and --service names another";
        return Outcome::Error;
    }
    // Each closing slash goes, so a base ending in api// ends in api. The empty test comes first
    // because back() on an empty string is undefined.
    while (!options.serviceUrl.empty() && options.serviceUrl.back() == '/') {
        options.serviceUrl.pop_back();
    }
    return Outcome::Run;
}
