/*
 * Runs the app as a desktop process and answers its exit status. One path parses the flags,
 * settles the data folder, starts a local web service unless an address was given, installs the
 * desktop host, audio and display, and launches the app delegate; later steps rely on what earlier
 * ones set up. Control then goes either to a fixed count of frames or to a command loop fed by a
 * script or the terminal. Teardown lets work in flight finish while the things it may need still
 * exist. Bad arguments or folders answer 2, a local service that cannot start answers 1.
 */
#include "DesktopProgram.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "AppReports.h"
#include "CommandLoop.h"
#include "CommandSource.h"
#include "Console.h"
#include "KitCommands.h"
#include "PhoneDevices.h"
#include "PhoneDisplay.h"
#include "ProgramOptions.h"
#include "ReportingAudioBackend.h"
#include "ReportingTransport.h"
#include "SceneSnapshot.h"
#include "ScreenCommands.h"
#include "ScreenQuery.h"
#include "account/LoginScene.h"
#include "assetgen/AssetPaths.h"
#include "bridge/HostCallbacks.h"
#include "bridge/PlayManager.h"
#include "desktop/DesktopHostTransport.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/Log.h"
#include "engine/nodes/Scene.h"
#include "engine/ui/MessageBox.h"
#include "host/DesktopHost.h"
#include "launch/AppDelegate.h"
#include "net/Http.h"
#include "net/WorkerThreads.h"
#include "service/LocalService.h"
#include "service/SampleData.h"
#include "store/DataTableUser.h"

namespace {

namespace fs = std::filesystem;

// marks a data folder this program made, so that --fresh never empties another
constexpr const char* kDataMarker = ".wumble-desktop";

// A variable that is set but empty counts as unset. With XDG_DATA_HOME empty and HOME at /home/u
// the answer is /home/u/.local/share/wumble-desktop; with neither, the folder goes under the
// system's temporary one.
std::string defaultDataFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    fs::path base = dataHome != nullptr && *dataHome ? fs::path(dataHome)
                    : home != nullptr && *home       ? fs::path(home) / ".local" / "share"
                                                     : fs::temp_directory_path();
    return (base / "wumble-desktop").string();
}

// Creates the folder, emptied first when asked to; false with a reason when it cannot.
bool prepareDataFolder(const std::string& folder, bool fresh, std::string& error) {
    // Passing a code picks the overloads that report an error instead of throwing it. Its value is
    // not read: the is_directory check and the write probe below decide whether the folder will
    // do.
    std::error_code code;
    const fs::path path(folder);
    if (fresh && fs::exists(path, code)) {
        const bool ours = fs::exists(path / kDataMarker, code);
        // An empty folder has nothing to lose, so only one with contents and no marker is refused.
        if (!ours && !fs::is_empty(path, code)) {
            error =
                "--fresh empties only a data folder this program made; " + folder + " is not one";
            return false;
        }
        // Removes what is in the folder but not the folder itself.
        for (const auto& entry : fs::directory_iterator(path, code)) {
            fs::remove_all(entry.path(), code);
        }
    }
    fs::create_directories(path, code);
    if (!fs::is_directory(path, code)) {
        error = "cannot make the data folder " + folder;
        return false;
    }
    // a folder the store cannot write to would only fail query by query later
    const std::string probe = (path / ".wumble-write-probe").string();
    // Creating a real file is the test, because permission bits alone would not show a file system
    // mounted read-only.
    const int file = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) {
        error = "the data folder " + folder + " cannot be written: " + std::strerror(errno);
        return false;
    }
    ::close(file);
    ::unlink(probe.c_str());
    std::ofstream(path / kDataMarker, std::ios::app);
    return true;
}

std::string sceneName(const engine::Scene* scene) {
    return ScreenQuery::sceneName(scene);
}

// Where a script's snapshots go.
std::string snapshotFolder(const ProgramOptions& options) {
    // An unset folder stays empty. A given one is made absolute and normalised: "out/../shots"
    // from /tmp becomes "/tmp/shots".
    std::error_code error;
    return options.snapshotsFolder.empty()
               ? std::string()
               : fs::absolute(options.snapshotsFolder, error).lexically_normal().string();
}

void reportView(const engine::Director& director) {
    const engine::GLView* view = director.getOpenGLView();
    if (view == nullptr) {
        say("no view");
        return;
    }
    const engine::Size frame = view->getFrameSize();
    const engine::Size design = view->getDesignResolutionSize();
    const engine::Size visible = view->getVisibleSize();
    const engine::Vec2 origin = view->getVisibleOrigin();
    // snprintf cuts the text at 255 characters, so a long view name shortens the line rather than
    // overrunning the buffer.
    char line[256];
    std::snprintf(line, sizeof line, "view \"%s\", frame %.0fx%.0f, content scale %.4f",
                  view->getViewName().c_str(), frame.width, frame.height,
                  director.getContentScaleFactor());
    say(line);
    std::snprintf(line, sizeof line, "design %.0fx%.0f, visible %.2fx%.2f at (%.2f, %.2f)",
                  design.width, design.height, visible.width, visible.height, origin.x, origin.y);
    say(line);
}

}  // namespace

int DesktopProgram::run(int argc, char** argv) {
    ProgramOptions options;
    // Filled in before the parse, which gets the options with this default already in place.
    options.assetsFolder = WUMBLE_ASSETS_DIR;
    // Line buffering lets each line out as it ends even when the output is a pipe or a file. It
    // has to be set before anything is written to the stream.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string error;
    switch (ProgramOptions::parse(argc, argv, options, error)) {
        case ProgramOptions::Outcome::Help:
            ProgramOptions::printUsage();
            return 0;
        case ProgramOptions::Outcome::Error:
            say(error + " (wumble --help lists the flags)");
            return 2;
        case ProgramOptions::Outcome::Run:
            break;
    }
    std::error_code fileError;
    // On Linux a folder can be opened as an input stream and fails only when read, so isOpen()
    // below would not catch it.
    if (!options.script.empty() && fs::is_directory(options.script, fileError)) {
        say("the script " + options.script + " is a folder");
        return 2;
    }
    std::unique_ptr<CommandSource> source;
    // A count of 0 or more picks the fixed run, which takes no commands; source then stays null
    // and no thread reads the terminal.
    if (options.frames < 0) {
        source = options.script.empty() ? std::make_unique<CommandSource>()
                                        : std::make_unique<CommandSource>(options.script);
    }
    if (source && !source->isOpen()) {
        say("cannot read the script " + options.script);
        return 2;
    }

    // A display that will not do ends the run here, before --fresh has emptied anything.
    if (!PhoneDisplay::checkDisplay(options)) {
        return 2;
    }

    auto* director = engine::Director::getInstance();  // this thread is the main thread
    engine::LogBuffer::setEcho(!options.quiet);
    auto* files = engine::FileUtils::getInstance();
    files->setResourceRoot(options.assetsFolder);
    files->addSearchPath(assetgen::kAppAssetsDir);  // the sounds the build makes
    // absolute: the app finds its downloads through a search path
    const std::string dataFolder =
        fs::absolute(options.dataFolder.empty() ? defaultDataFolder() : options.dataFolder,
                     fileError)
            .lexically_normal()
            .string();
    // a folder an earlier run made: the service then leaves out the cards it retires
    const bool laterRun =
        !options.fresh && fs::exists(fs::path(dataFolder) / kDataMarker, fileError);
    // laterRun has to be worked out before this call, which writes the very marker it looks for;
    // afterwards a first run would look like a later one.
    if (!prepareDataFolder(dataFolder, options.fresh, error)) {
        say(error);
        return 2;
    }
    files->setWritablePath(dataFolder);
    say("data folder " + files->getWritablePath());

    // Stays null when a service address was given, and the later steps that need the local service
    // test for that.
    std::unique_ptr<service::LocalService> localService;
    std::string serviceUrl = options.serviceUrl;
    if (serviceUrl.empty()) {
        service::LocalService::Options serviceOptions;
        serviceOptions.filesDir = assetgen::kServiceFilesDir;
        serviceOptions.samplePassword = options.password;
        if (!options.catalogueFolder.empty()) {
            serviceOptions.catalogueDir = fs::absolute(options.catalogueFolder, fileError).string();
        }
        if (!options.quiet) {
            serviceOptions.log = [](const std::string& line) { say("service: " + line); };
        }
        localService = std::make_unique<service::LocalService>(std::move(serviceOptions));
        if (!localService->catalogueError().empty()) {
            say("the catalogue folder cannot be served: " + localService->catalogueError());
            return 1;
        }
        if (!localService->start()) {
            say("the local web service cannot start");
            return 1;
        }
        if (!options.catalogueFolder.empty()) {
            say("the local web service serves the catalogue folder " + options.catalogueFolder +
                " (" + std::to_string(localService->catalogue()->cards().size()) + " cards)");
        } else if (laterRun) {
            // Only the service's own catalogue goes through this; one given as a folder does not.
            localService->setCatalogue(service::withoutRetiringCards(*localService->catalogue()));
        }
        for (const std::string& missing : localService->missingFiles()) {
            say("the local web service lacks " + missing);
        }
        serviceUrl = localService->baseUrl();
        say("local web service at " + serviceUrl);
        // typed on the login scene, as a person signs in
        say("the sample account " + service::sampleAccounts().front().mobile +
            " signs in with the password " + localService->samplePassword());
    }

    // The host, the reports and the device commands share this one transport. Its reporting is
    // switched on after the launch and off before the teardown.
    auto network =
        std::make_shared<ReportingTransport>(std::make_shared<desktop::DesktopHostTransport>());
    auto desktopHost = std::make_shared<host::DesktopHost>(network);
    desktopHost->setNfcSupported(true);
    desktopHost->setNfcEnabled(true);
    desktopHost->addReader(PhoneDevices::kReaderId, PhoneDevices::kReaderName);
    // pretend readers for the pairing scene; one of them is out of reach at first
    desktopHost->addReader("00:1B:DC:00:00:02", "Wumble Reader 2");
    desktopHost->addReaderFailingOnce("00:1B:DC:00:00:03", "Wumble Reader 3");
    desktopHost->setReaderConnectDelay(0.6);
    host::installHost(desktopHost);
    hostcallbacks::registerAll();
    Http::registerHostCallbacks();
    if (SceneSnapshot::useWebKitWhenDisplayed()) {
        say("web pages shown by WebKit");
    }
    Http::setServiceBaseUrl(serviceUrl);
    // The states are set once the callbacks are registered and the service address is known, so
    // whatever the host tells the app finds both in place.
    desktopHost->setConnectivity(1);
    desktopHost->setCallState(0);
    desktopHost->waitIdle();

    auto audio = std::make_shared<ReportingAudioBackend>(
        ReportingAudioBackend::chooseSink(options.audioSink));
    // Installed before the app launches, so that sounds of the first scene already go through it.
    engine::AudioEngine::setBackend(audio);
    say("audio into \"" + audio->sink() + "\"");

    PhoneDisplay display;
    if (!display.start(options, desktopHost, audio)) {
        return 2;
    }

    AppDelegate app;
    engine::log(engine::LogPriority::Debug, "main", "------>application entry created");
    app.initGLContextAttrs();
    // With this option the view exists before the launch; otherwise only the default size is set,
    // for a view made later.
    if (options.hostCreatesView) {
        director->setOpenGLView(engine::GLView::createWithFrameSize("host", options.frame));
    } else {
        engine::GLView::setDefaultFrameSize(options.frame);
    }
    app.applicationDidFinishLaunching();
    say(std::string("first scene ") + sceneName(director->getRunningScene()));
    reportView(*director);
    engine::MessageBox::setPresenter([](const std::string& message, const std::string& title) {
        say("message box \"" + title + "\": " + message);
    });

    // the app signs in and brings the catalogue up to date; the program says what it did
    auto reports = std::make_unique<AppReports>(network);
    KitCommands::Setup kits;
    if (localService) {
        service::SmsCodes& codes = localService->smsCodes();
        // Both functions borrow the service's codes by reference, so KitCommands::uninstall() has
        // to come before the local service goes, as it does in the teardown.
        kits.issueCode = [&codes](const std::string& phone, const std::string& templateCode) {
            return codes.issue(phone, templateCode);
        };
        kits.confirmCode = [&codes](const std::string& phone, const std::string& code) {
            return codes.confirm(phone, code);
        };
    }
    KitCommands::install(std::move(kits));
    if (LoginScene::isLogined()) {
        // the phone's host keeps the token between runs; the data folder stands in for it
        Http::token.set(DataTableUser::instance()->getActivation().token);
    }
    network->setReporting(true);

    int status = 0;
    // For 101 frames, 50 run first, 101 more are asked for in the background and 51 follow; taking
    // the last part by subtraction keeps an odd count whole.
    if (options.frames >= 0) {
        // half the frames, a spell in the background (only handed-over work runs), then the rest
        director->runFrames(options.frames / 2);
        app.applicationDidEnterBackground();
        director->runFrames(options.frames);
        app.applicationWillEnterForeground();
        director->runFrames(options.frames - options.frames / 2);
        char line[128];
        std::snprintf(line, sizeof line, "ran %lu frames, %.3f s of engine time",
                      director->getTotalFrames(), director->getTotalTime());
        say(line);
    } else {
        // The loop keeps references to devices and screen, so they are declared first and outlive
        // it. source is not null here, as it was made under the same test, a negative frame count.
        PhoneDevices devices(desktopHost, network);
        ScreenCommands screen(audio, snapshotFolder(options));
        CommandLoop loop(*source, devices, screen);
        // a window opened without a script stays until it is closed
        loop.setStay(display.hasWindow() && (options.stay || options.script.empty()));
        display.connect(loop, screen);
        status = loop.run();
    }

    say("leaving");
    // Switched off first, so that requests ending during the teardown are not reported.
    network->setReporting(false);
    KitCommands::uninstall();
    reports.reset();
    director->end();
    display.stop();
    PlayManager::StopAll();
    // Any share the engine holds has to go before the local one, or the reset below would not
    // destroy the backend and so would not wait.
    engine::AudioEngine::setBackend(nullptr);
    audio.reset();  // waits for GStreamer to let go
    // Jobs still running may call the host, so they finish while it is installed.
    net::WorkerThreads::waitUntilIdle();
    host::installHost(nullptr);
    desktopHost.reset();  // waits for the requests still running
    // The host's last requests may have handed over new jobs as they ended, hence a second wait.
    net::WorkerThreads::waitUntilIdle();
    // Stopped after the host is let go, so that requests still running until then have a service
    // to answer them.
    if (localService) {
        localService->stop();
    }
    return status;
}
