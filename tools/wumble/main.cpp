// The desktop program: runs the app headless, as the engine's glue runs it on a
// phone, and reports what it opened.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>

#include "account/LoginScene.h"
#include "cardgame/WumbleUpdateScene.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/GLView.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "launch/AppDelegate.h"

namespace {

struct Options {
    engine::Size frame{1280, 720};
    std::string dataFolder;
    std::string assetsFolder = WUMBLE_ASSETS_DIR;
    int frames = 180;
    bool hostCreatesView = true;
};

void printUsage() {
    std::printf(
        "usage: wumble [--frame WIDTHxHEIGHT] [--data FOLDER] [--assets FOLDER] [--frames N]\n"
        "              [--no-host-view]\n"
        "  --frame         the device surface in pixels (default 1280x720)\n"
        "  --data          the app's writable folder (default: the user's data folder)\n"
        "  --assets        the folder of the app's assets (default: the source tree's)\n"
        "  --frames        how many frames to run before leaving (default 180)\n"
        "  --no-host-view  let the app create its view, as when the host made none\n");
}

bool parseFrame(const char* text, engine::Size& frame) {
    int width = 0;
    int height = 0;
    char end = 0;
    if (std::sscanf(text, "%dx%d%c", &width, &height, &end) != 2 || width <= 0 || height <= 0) {
        return false;
    }
    frame = engine::Size(static_cast<float>(width), static_cast<float>(height));
    return true;
}

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const bool hasValue = i + 1 < argc;
        if (flag == "--frame" && hasValue) {
            if (!parseFrame(argv[++i], options.frame)) {
                return false;
            }
        } else if (flag == "--data" && hasValue) {
            options.dataFolder = argv[++i];
        } else if (flag == "--assets" && hasValue) {
            options.assetsFolder = argv[++i];
        } else if (flag == "--frames" && hasValue) {
            char* end = nullptr;
            const long frames = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || frames < 0 || frames > 1000000) {
                return false;
            }
            options.frames = static_cast<int>(frames);
        } else if (flag == "--no-host-view") {
            options.hostCreatesView = false;
        } else {
            return false;
        }
    }
    return true;
}

const char* sceneName(const engine::Scene* scene) {
    if (dynamic_cast<const LoginScene*>(scene) != nullptr) {
        return "LoginScene";
    }
    if (dynamic_cast<const WumbleUpdateScene*>(scene) != nullptr) {
        return "WumbleUpdateScene";
    }
    return scene != nullptr ? "another scene" : "none";
}

void reportView(const engine::Director& director) {
    const engine::GLView* view = director.getOpenGLView();
    if (view == nullptr) {
        std::printf("wumble: no view\n");
        return;
    }
    const engine::Size frame = view->getFrameSize();
    const engine::Size design = view->getDesignResolutionSize();
    const engine::Size visible = view->getVisibleSize();
    const engine::Vec2 origin = view->getVisibleOrigin();
    std::printf("wumble: view \"%s\", frame %.0fx%.0f, content scale %.4f\n",
                view->getViewName().c_str(), frame.width, frame.height,
                director.getContentScaleFactor());
    std::printf("wumble: design %.0fx%.0f, visible %.2fx%.2f at (%.2f, %.2f)\n", design.width,
                design.height, visible.width, visible.height, origin.x, origin.y);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        printUsage();
        return 2;
    }

    auto* director = engine::Director::getInstance();  // this thread is the main thread
    auto* files = engine::FileUtils::getInstance();
    files->setResourceRoot(options.assetsFolder);
    if (!options.dataFolder.empty()) {
        files->setWritablePath(options.dataFolder);
    }

    AppDelegate app;
    engine::log(engine::LogPriority::Debug, "main", "------>application entry created");
    app.initGLContextAttrs();
    if (options.hostCreatesView) {
        director->setOpenGLView(engine::GLView::createWithFrameSize("host", options.frame));
    } else {
        engine::GLView::setDefaultFrameSize(options.frame);
    }
    app.applicationDidFinishLaunching();

    std::printf("wumble: first scene %s\n", sceneName(director->getRunningScene()));
    reportView(*director);

    // half the frames, a spell in the background (nothing runs), then the rest
    director->runFrames(options.frames / 2);
    app.applicationDidEnterBackground();
    director->runFrames(options.frames);
    app.applicationWillEnterForeground();
    director->runFrames(options.frames - options.frames / 2);
    std::printf("wumble: ran %lu frames, %.3f s of engine time\n", director->getTotalFrames(),
                director->getTotalTime());

    director->end();
    return 0;
}
