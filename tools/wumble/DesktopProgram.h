// Main thread only: the thread that runs it is the app's main thread.
#pragma once

// The desktop program: the app on the desktop host, with the local web service embedded (or
// a service it is pointed at), a data folder of its own, libcurl for the network and
// GStreamer for sound. The user lays cards and changes the phone's states with commands typed
// or read from a script; the program prints the system's log and every audio it plays.
class DesktopProgram {
public:
    // Runs the program with main's arguments; answers its exit status.
    static int run(int argc, char** argv);
};
