// The desktop program: the app on the desktop host, with the local web service embedded (or
// a service it is pointed at), a data folder of its own, libcurl for the network and
// GStreamer for sound. The user lays cards and changes the phone's states with commands typed
// or read from a script; the program prints the system's log and every audio it plays.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AccountCommands.h"
#include "Command.h"
#include "CommandSource.h"
#include "Console.h"
#include "ReportingAudioBackend.h"
#include "ServiceCatalogue.h"
#include "account/LoginScene.h"
#include "assetgen/AssetPaths.h"
#include "bridge/BlueDeviceListener.h"
#include "bridge/HostCallbacks.h"
#include "bridge/PlayManager.h"
#include "cardgame/WumbleMainScene.h"
#include "cardgame/WumbleUpdateScene.h"
#include "desktop/DesktopHostTransport.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/Log.h"
#include "engine/nodes/Scene.h"
#include "engine/render/CairoRenderer.h"
#include "engine/ui/MessageBox.h"
#include "host/DesktopHost.h"
#include "launch/AppDelegate.h"
#include "net/Http.h"
#include "net/WorkerThreads.h"
#include "service/LocalService.h"
#include "service/SampleData.h"
#include "store/DataCardBatchInfo.h"
#include "store/DataTableCard.h"
#include "store/DataTableUser.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kReaderId = "reader-1";
constexpr const char* kReaderName = "Wumble card reader";
// marks a data folder this program made, so that --fresh never empties another
constexpr const char* kDataMarker = ".wumble-desktop";

struct Options {
    engine::Size frame{1280, 720};
    std::string dataFolder;
    bool fresh = false;
    std::string assetsFolder = WUMBLE_ASSETS_DIR;
    std::string serviceUrl;
    std::string mobile = service::sampleAccounts().front().mobile;
    std::string password;
    std::string script;
    std::string audioSink;
    int frames = -1;
    bool hostCreatesView = true;
    std::string snapshotDir;
};

void printUsage() {
    std::printf(
        "usage: wumble [--script FILE] [--data FOLDER] [--fresh] [--service URL]\n"
        "              [--mobile NUMBER] [--password TEXT] [--audio-sink SINK]\n"
        "              [--frame WIDTHxHEIGHT] [--assets FOLDER] [--frames N] [--no-host-view]\n"
        "              [--snapshot FOLDER]\n"
        "  --script        read the commands from FILE (default: the terminal)\n"
        "  --data          the app's data folder (default: wumble-desktop in the user's\n"
        "                  data folder)\n"
        "  --fresh         start from an empty data folder\n"
        "  --service       the web service's base URL (default: the local service, embedded)\n"
        "  --mobile, --password   the account \"login demo\" signs in with (default: the\n"
        "                  local service's demo account; with --service, WUMBLE_PASSWORD is\n"
        "                  read too)\n"
        "  --audio-sink    a GStreamer sink such as \"autoaudiosink\" or \"fakesink sync=true\"\n"
        "                  (default: WUMBLE_AUDIO_SINK, else the sound output when there is one,\n"
        "                  else a fake sink)\n"
        "  --frame         the device surface in pixels (default 1280x720)\n"
        "  --assets        the folder of the app's assets (default: the source tree's)\n"
        "  --frames        run this many frames at once and leave, reading no commands\n"
        "  --no-host-view  let the app create its view, as when the host made none\n"
        "  --snapshot      draw the first scene into FOLDER/<scene>.png; then leave unless\n"
        "                  --script or --frames says what to run\n\n%s\n",
        Command::help());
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
        } else if (flag == "--fresh") {
            options.fresh = true;
        } else if (flag == "--assets" && hasValue) {
            options.assetsFolder = argv[++i];
        } else if (flag == "--service" && hasValue) {
            options.serviceUrl = argv[++i];
            while (!options.serviceUrl.empty() && options.serviceUrl.back() == '/') {
                options.serviceUrl.pop_back();
            }
        } else if (flag == "--mobile" && hasValue) {
            options.mobile = argv[++i];
        } else if (flag == "--password" && hasValue) {
            options.password = argv[++i];
        } else if (flag == "--script" && hasValue) {
            options.script = argv[++i];
        } else if (flag == "--audio-sink" && hasValue) {
            options.audioSink = argv[++i];
        } else if (flag == "--frames" && hasValue) {
            char* end = nullptr;
            const long frames = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || frames < 0 || frames > 1000000) {
                return false;
            }
            options.frames = static_cast<int>(frames);
        } else if (flag == "--snapshot" && hasValue) {
            options.snapshotDir = argv[++i];
        } else if (flag == "--no-host-view") {
            options.hostCreatesView = false;
        } else {
            return false;
        }
    }
    return true;
}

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
    std::error_code code;
    const fs::path path(folder);
    if (fresh && fs::exists(path, code)) {
        const bool ours = fs::exists(path / kDataMarker, code);
        if (!ours && !fs::is_empty(path, code)) {
            error =
                "--fresh empties only a data folder this program made; " + folder + " is not one";
            return false;
        }
        for (const auto& entry : fs::directory_iterator(path, code)) {
            fs::remove_all(entry.path(), code);
        }
    }
    fs::create_directories(path, code);
    if (!fs::is_directory(path, code)) {
        error = "cannot make the data folder " + folder;
        return false;
    }
    std::ofstream(path / kDataMarker, std::ios::app);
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

// Draws the running scene once, with cairo, into FOLDER/<scene name>.png.
bool writeSnapshot(engine::Director& director, const std::string& folder) {
    std::error_code code;
    fs::create_directories(folder, code);
    const std::string path =
        (fs::path(folder) / (std::string(sceneName(director.getRunningScene())) + ".png")).string();
    director.setRenderer(std::make_unique<engine::CairoRenderer>());
    const bool written = director.snapshot(path);
    director.setRenderer(nullptr);
    say(written ? "snapshot " + path : "cannot write the snapshot " + path);
    return written;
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
    char line[256];
    std::snprintf(line, sizeof line, "view \"%s\", frame %.0fx%.0f, content scale %.4f",
                  view->getViewName().c_str(), frame.width, frame.height,
                  director.getContentScaleFactor());
    say(line);
    std::snprintf(line, sizeof line, "design %.0fx%.0f, visible %.2fx%.2f at (%.2f, %.2f)",
                  design.width, design.height, visible.width, visible.height, origin.x, origin.y);
    say(line);
}

void reportCards(const std::map<std::string, int>& cardsPerGroup) {
    for (const std::string& group : DataCardBatchInfo::s_batchIdList) {
        std::vector<DataCardInfo> cards = DataTableCard::instance()->list(group);
        if (cards.empty()) {
            continue;
        }
        auto [low, high] = std::minmax_element(
            cards.begin(), cards.end(),
            [](const DataCardInfo& a, const DataCardInfo& b) { return a.rfid < b.rfid; });
        auto listed = cardsPerGroup.find(group);
        say("cards of " + group + ": " +
            std::to_string(listed != cardsPerGroup.end() ? listed->second
                                                         : static_cast<int>(cards.size())) +
            ", tag numbers " + std::to_string(low->rfid) + " to " + std::to_string(high->rfid));
    }
}

// The phone and its devices as the user drives them.
class Session {
public:
    explicit Session(std::shared_ptr<host::DesktopHost> host) : m_host(std::move(host)) {}

    // Answers false on quit.
    bool run(const Command& command, std::chrono::steady_clock::time_point& busyUntil) {
        using Kind = Command::Kind;
        switch (command.kind) {
            case Kind::None:
                break;
            case Kind::Nfc:
                m_host->tapCard(command.number);
                break;
            case Kind::Frame:
                warnWithoutReader();
                m_host->readerData(command.hex);
                break;
            case Kind::ReaderCard:
                warnWithoutReader();
                m_host->putCardOnReader(command.number);
                break;
            case Kind::ReaderClear:
                warnWithoutReader();
                m_host->clearReader();
                break;
            case Kind::ReaderConnect:
                BlueDeviceListener::connect(kReaderId);
                break;
            case Kind::ReaderDisconnect:
                m_host->dropReaderConnection();
                break;
            case Kind::Network:
                m_host->setConnectivity(command.number);
                break;
            case Kind::Call:
                m_host->setCallState(command.number);
                break;
            case Kind::Account:
                AccountCommands::run(command.arguments);
                break;
            case Kind::Wait:
                busyUntil = std::chrono::steady_clock::now() +
                            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(command.seconds));
                break;
            case Kind::Help:
                std::printf("%s\n", Command::help());
                break;
            case Kind::Quit:
                return false;
        }
        return true;
    }

private:
    void warnWithoutReader() const {
        if (!m_host->isReaderConnected()) {
            say("no card reader is connected (reader connect): the frame goes nowhere");
        }
    }

    std::shared_ptr<host::DesktopHost> m_host;
};

// Runs frames in real time and the commands between them; answers the exit status.
int runCommands(CommandSource& source, Session& session) {
    using Clock = std::chrono::steady_clock;
    auto* director = engine::Director::getInstance();
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(director->getAnimationInterval()));
    Clock::time_point nextFrame = Clock::now();
    Clock::time_point busyUntil = nextFrame;
    if (!source.fromScript()) {
        say("ready: type a command (help lists them)");
    }
    for (;;) {
        if (Clock::now() >= busyUntil) {
            if (std::optional<std::string> line = source.next()) {
                const bool blank = line->find_first_not_of(" \t\r") == std::string::npos;
                if (source.fromScript() && !blank) {
                    say("> " + AccountCommands::echo(*line));
                }
                std::string error;
                std::optional<Command> command = Command::parse(*line, error);
                if (!command) {
                    say("line " + std::to_string(source.lineNumber()) + ": " + error);
                    if (source.fromScript()) {
                        return 1;
                    }
                } else if (!session.run(*command, busyUntil)) {
                    return 0;
                }
            } else if (source.finished()) {
                if (source.fromScript()) {
                    say("end of the script");
                }
                return 0;
            }
        }
        director->mainLoop();
        nextFrame += interval;
        const Clock::time_point now = Clock::now();
        if (nextFrame < now) {
            nextFrame = now;
        }
        std::this_thread::sleep_until(nextFrame);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        printUsage();
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::unique_ptr<CommandSource> source;
    const bool snapshotOnly =
        !options.snapshotDir.empty() && options.frames < 0 && options.script.empty();
    if (options.frames < 0 && !snapshotOnly) {
        source = options.script.empty() ? std::make_unique<CommandSource>()
                                        : std::make_unique<CommandSource>(options.script);
    }
    if (source && !source->isOpen()) {
        say("cannot read the script " + options.script);
        return 2;
    }

    auto* director = engine::Director::getInstance();  // this thread is the main thread
    engine::LogBuffer::setEcho(true);
    auto* files = engine::FileUtils::getInstance();
    files->setResourceRoot(options.assetsFolder);
    files->addSearchPath(assetgen::kAppAssetsDir);  // the sounds the build makes
    // absolute: the app finds its downloads through a search path
    std::error_code absoluteError;
    const std::string dataFolder =
        fs::absolute(options.dataFolder.empty() ? defaultDataFolder() : options.dataFolder,
                     absoluteError)
            .lexically_normal()
            .string();
    std::string error;
    if (!prepareDataFolder(dataFolder, options.fresh, error)) {
        say(error);
        return 2;
    }
    files->setWritablePath(dataFolder);
    say("data folder " + files->getWritablePath());

    std::unique_ptr<service::LocalService> localService;
    std::string serviceUrl = options.serviceUrl;
    std::string password = options.password;
    if (serviceUrl.empty()) {
        service::LocalService::Options serviceOptions;
        serviceOptions.filesDir = assetgen::kServiceFilesDir;
        serviceOptions.log = [](const std::string& line) { say("service: " + line); };
        localService = std::make_unique<service::LocalService>(std::move(serviceOptions));
        if (!localService->start()) {
            say("the local web service cannot start");
            return 1;
        }
        for (const std::string& missing : localService->missingFiles()) {
            say("the local web service lacks " + missing);
        }
        serviceUrl = localService->baseUrl();
        if (password.empty()) {
            password = localService->samplePassword();
        }
        say("local web service at " + serviceUrl);
    } else if (password.empty()) {
        if (const char* given = std::getenv("WUMBLE_PASSWORD"); given != nullptr) {
            password = given;
        }
    }

    auto desktopHost = desktop::makeDesktopHost();
    desktopHost->setNfcSupported(true);
    desktopHost->setNfcEnabled(true);
    desktopHost->addReader(kReaderId, kReaderName);
    host::installHost(desktopHost);
    hostcallbacks::registerAll();
    Http::registerHostCallbacks();
    Http::setServiceBaseUrl(serviceUrl);
    desktopHost->setConnectivity(1);
    desktopHost->setCallState(0);
    desktopHost->waitIdle();

    auto audio = std::make_shared<ReportingAudioBackend>(
        ReportingAudioBackend::chooseSink(options.audioSink));
    engine::AudioEngine::setBackend(audio);
    say("audio into \"" + audio->sink() + "\"");

    AppDelegate app;
    engine::log(engine::LogPriority::Debug, "main", "------>application entry created");
    app.initGLContextAttrs();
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
    const bool snapshotFailed = !options.snapshotDir.empty() &&
                                (!writeSnapshot(*director, options.snapshotDir) ||
                                 !AccountCommands::writeSnapshots(*director, options.snapshotDir));

    WumbleMainScene::registerScanListeners();
    BlueDeviceListener::listen();

    // nobody signs in by themselves: the login scene's commands do, and the card catalogue
    // follows a sign-in
    auto loadCatalogue = [] {
        std::string reason;
        std::map<std::string, int> cardsPerGroup;
        if (!ServiceCatalogue::loadCards(cardsPerGroup, reason)) {
            say("the card catalogue is not up to date: " + reason);
        }
        net::WorkerThreads::waitUntilIdle();
        reportCards(cardsPerGroup);
    };
    AccountCommands::Setup account{options.mobile, password, nullptr, nullptr, loadCatalogue};
    if (localService) {
        service::SmsCodes& codes = localService->smsCodes();
        account.issueCode = [&codes](const std::string& phone) { return codes.issue(phone); };
        account.confirmCode = [&codes](const std::string& phone, const std::string& code) {
            return codes.confirm(phone, code);
        };
    }
    AccountCommands::install(std::move(account));
    if (LoginScene::isLogined()) {
        Http::token.set(DataTableUser::instance()->getActivation().token);
        loadCatalogue();
    }

    int status = 0;
    if (snapshotFailed) {
        status = 1;
    } else if (snapshotOnly) {
        // the picture was all that was asked for
    } else if (options.frames >= 0) {
        // half the frames, a spell in the background (nothing runs), then the rest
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
        Session session(desktopHost);
        status = runCommands(*source, session);
    }

    say("leaving");
    AccountCommands::uninstall();
    WumbleMainScene::setWebAudioStopper(nullptr);
    director->end();
    PlayManager::StopAll();
    engine::AudioEngine::setBackend(nullptr);
    audio.reset();  // waits for GStreamer to let go
    net::WorkerThreads::waitUntilIdle();
    host::installHost(nullptr);
    desktopHost.reset();  // waits for the requests still running
    net::WorkerThreads::waitUntilIdle();
    if (localService) {
        localService->stop();
    }
    return status;
}
