/*
 * Brings the card game's scenes up one after another and draws each into a PNG. runUntil() drives
 * the director's frames until a condition holds or time is up, and write() draws whatever scene is
 * running then. The update scene has to open the card game home by itself; the card list and the
 * pairing scene are put in place directly.
 */
#include "CardGameSnapshots.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <memory>

#include "cardgame/WumbleBlueScene.h"
#include "cardgame/WumbleCardListScene.h"
#include "cardgame/WumbleMainScene.h"
#include "cardgame/WumbleUpdateScene.h"
#include "engine/core/Director.h"
#include "engine/render/CairoRenderer.h"
#include "engine/textures/TextureCache.h"
#include "net/WorkerThreads.h"

namespace {

// Runs frames about 200 a second, letting answers, downloads and picture decodes land,
// until `done` or `seconds` have passed.
template <typename Done>
bool runUntil(engine::Director& director, Done done, double seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    // The deadline is looked at between passes only, so a long wait for the workers or the decodes
    // can overrun it.
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        net::WorkerThreads::waitUntilIdle();
        engine::TextureCache::getInstance()->waitForAsyncDecodes();
        director.mainLoop();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asked once more, because the last frame may have met the condition just as the time ran out.
    return done();
}

template <typename SceneType>
bool showing(engine::Director& director) {
    return dynamic_cast<SceneType*>(director.getRunningScene()) != nullptr;
}

}  // namespace

bool CardGameSnapshots::write(engine::Director& director, const std::string& folder,
                              const std::string& name, const Say& say) {
    // With an error code the call does not throw. The code is not read: what is reported is the
    // result of the snapshot.
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    const std::string path = (std::filesystem::path(folder) / (name + ".png")).string();
    director.setRenderer(std::make_unique<engine::CairoRenderer>());
    const bool written = director.snapshot(path);
    // The renderer is there for this one picture. Afterwards none is set, whatever was set before.
    director.setRenderer(nullptr);
    say(written ? "snapshot " + path : "cannot write the snapshot " + path);
    return written;
}

bool CardGameSnapshots::writeCardGame(engine::Director& director, const std::string& folder,
                                      const Say& say) {
    bool written = true;
    director.replaceScene(WumbleUpdateScene::create());
    runUntil(director, [&] { return showing<WumbleUpdateScene>(director); });
    director.mainLoop();  // the first step shows its status
    // write() stands left of the &&, so a picture is still drawn after an earlier one failed.
    written = write(director, folder, "WumbleUpdateScene", say) && written;

    // Without the home the remaining pictures are not tried.
    if (!runUntil(director, [&] { return showing<WumbleMainScene>(director); })) {
        say("the update scene did not open the card game");
        return false;
    }
    director.mainLoop();
    written = write(director, folder, "WumbleMainScene", say) && written;

    director.replaceScene(WumbleCardListScene::createScene("animal"));
    runUntil(director, [&] { return showing<WumbleCardListScene>(director); });
    // a few frames for the covers still downloading
    runUntil(director, [] { return false; }, 1.5);
    written = write(director, folder, "WumbleCardListScene", say) && written;

    director.replaceScene(WumbleBlueScene::create());
    // Goes on at three readers or after 3 seconds. The result is not used, so the picture is drawn
    // either way.
    runUntil(director, [&] {
        auto* pairing = dynamic_cast<WumbleBlueScene*>(director.getRunningScene());
        return pairing != nullptr && pairing->deviceIds().size() >= 3;
    }, 3);
    written = write(director, folder, "WumbleBlueScene", say) && written;
    return written;
}
