// Any thread (a value).
#pragma once

#include <string>

#include "engine/core/Geometry.h"

// What the desktop program is told on its command line.
struct ProgramOptions {
    enum class Outcome { Run, Help, Error };

    // Reads the arguments; on Error, `error` names the flag at fault and why.
    static Outcome parse(int argc, char** argv, ProgramOptions& options, std::string& error);
    static void printUsage();

    engine::Size frame{1920, 1080};
    std::string dataFolder;
    bool fresh = false;
    std::string assetsFolder;
    std::string serviceUrl;
    // a catalogue folder the local service serves instead of its sample catalogue
    std::string catalogueFolder;
    // the local service's sample accounts' password; empty: a new one each run
    std::string password;
    std::string script;
    std::string audioSink;
    int frames = -1;
    bool hostCreatesView = true;
    // only the program's own lines: no system log, no service request lines
    bool quiet = false;
    // where a script's snapshot FILE lands when FILE is relative
    std::string snapshotsFolder;
    enum class Display { Auto, Window, Headless };
    Display display = Display::Auto;
    // the window stays open after the script
    bool stay = false;
};
