// Main thread only.
#pragma once

#include "engine/core/Application.h"
#include "launch/LaunchRoutes.h"

// The application entry: configures the view, registers the sign-in kits, installs the app's
// routes (for as long as it lives) and opens the first scene (the login scene when nobody is
// signed in, else the update scene).
class AppDelegate : public engine::Application {
public:
    // The design resolution that every scene is laid out in.
    static constexpr float kDesignWidth = 480;
    static constexpr float kDesignHeight = 320;

    // The content scale factor for a frame of this height in pixels.
    static float contentScaleForFrameHeight(float frameHeight);

    AppDelegate() = default;
    // Removes the routes it installed.
    ~AppDelegate() override;

    void initGLContextAttrs() override;
    // Always answers true.
    bool applicationDidFinishLaunching() override;
    // Only drawing and scheduled updates stop; nothing is saved or released.
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

private:
    LaunchRoutes m_routes;
};
