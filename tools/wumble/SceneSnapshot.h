// Main thread only.
#pragma once

#include <string>

// Pictures of what the phone's screen shows, for a person to look at.
class SceneSnapshot {
public:
    // Shows the app's web pages in WebKit when GTK can start (a display is there), pumping
    // GTK once a frame; else the web view stays headless. Answers whether WebKit is used.
    static bool useWebKitWhenDisplayed();

    // Draws the running scene into a PNG file; a web page the scene shows in WebKit is drawn
    // into its place, at the web view's opacity. False, with the reason, when nothing is
    // written.
    static bool write(const std::string& path, std::string& error);
};
