// Main thread only.
#pragma once

namespace engine {

// The app's entry as the engine's glue drives it: asked for the surface attributes
// before the view exists, launched once the surface is there, and told when the app
// goes to the background and comes back.
class Application {
public:
    // The one application of the process, or null before it is created.
    static Application* getInstance();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    virtual ~Application();

    virtual void initGLContextAttrs() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

protected:
    Application();
};

}  // namespace engine
