/*
 * Chooses between a window and running headless, and ties the choice into the frame loop and the
 * commands. start opens the window, starts GTK where it can and gives FrameLoop a hook that turns
 * both; connect then joins the window's controls to the command loop and its look-ups to the
 * screen commands. The hook and the look-ups hold the window as a raw pointer, which is good only
 * until stop.
 */
#include "PhoneDisplay.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "CommandLoop.h"
#include "Console.h"
#include "FrameLoop.h"
#include "ScreenCommands.h"
#include "SimulatorWindow.h"
#include "assetgen/AssetPaths.h"
#include "desktop/WebKitWebViewBackend.h"
#include "engine/ui/WebView.h"
#include "service/CatalogueFolder.h"
#include "service/SampleData.h"

namespace {

bool displayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as no display, like a missing one.
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

// The local service's cards (the sample's, or those of the catalogue folder it serves), with
// their covers, for the controls.
std::vector<ControlPanel::Card> panelCards(const std::string& catalogueFolder) {
    std::vector<ControlPanel::Card> cards;
    std::string folder = assetgen::kServiceFilesDir;
    std::optional<service::Catalogue> catalogue;
    if (!catalogueFolder.empty()) {
        // Appending an empty path adds the closing separator if there is none, because the cover's
        // path is joined by plain concatenation below: cards becomes cards/, and a cover a.png
        // becomes cards/a.png.
        folder = (std::filesystem::path(catalogueFolder) / "").string();
        catalogue = service::CatalogueFolder::load(catalogueFolder, nullptr);
    } else {
        catalogue = service::sampleCatalogue(folder);
    }
    // A catalogue that did not load gives an empty list and not a failure, so start goes on to
    // open the window without cards.
    if (!catalogue) {
        return cards;
    }
    for (const service::Card& card : catalogue->cards()) {
        cards.push_back(
            {card.rfid, card.group, card.cover ? folder + card.cover->path : std::string()});
    }
    return cards;
}

}  // namespace

bool PhoneDisplay::checkDisplay(const ProgramOptions& options) {
    // GTK is tried here only when the window was asked for outright; the other choices pass
    // without touching the display.
    if (options.display != ProgramOptions::Display::Window ||
        desktop::WebKitWebViewBackend::startGtk()) {
        return true;
    }
    SimulatorWindow::sayNoDisplay();
    return false;
}

bool PhoneDisplay::start(const ProgramOptions& options, std::shared_ptr<host::DesktopHost> host,
                         std::shared_ptr<ReportingAudioBackend> audio) {
    using Display = ProgramOptions::Display;
    const bool wantWindow =
        options.display == Display::Window || (options.display == Display::Auto && displayNamed());
    if (wantWindow) {
        m_window = SimulatorWindow::open(options.frame, std::move(host), std::move(audio),
                                         panelCards(options.catalogueFolder),
                                         [this](const std::string& line) {
                                             // m_loop is null before connect and after stop, so a
                                             // control used then does nothing. The lambda holds
                                             // this, so the object must stay where it is while the
                                             // window lives.
                                             if (m_loop != nullptr) {
                                                 m_loop->runLine(line, "control");
                                             }
                                         });
        if (!m_window && options.display == Display::Window) {
            return false;
        }
        if (!m_window) {
            say("running headless");
        }
    }
    // headless with a display, the pages show in an offscreen WebKit (SceneSnapshot's)
    m_gtk = m_window != nullptr || (displayNamed() && desktop::WebKitWebViewBackend::startGtk());
    SimulatorWindow* window = m_window.get();
    const bool gtk = m_gtk;
    FrameLoop::setEachTurn([window, gtk] {
        if (gtk) {
            desktop::WebKitWebViewBackend::runPendingEvents();
        }
        // Without a window the answer is true, so a headless run is not ended by this hook.
        return window == nullptr || window->turn();
    });
    return true;
}

void PhoneDisplay::connect(CommandLoop& loop, ScreenCommands& screen) {
    m_loop = &loop;
    if (SimulatorWindow* window = m_window.get()) {
        ScreenCommands::Locator locator;
        locator.framePixel = [window](const engine::Vec2& pixel, int& x, int& y) {
            return window->locateFramePixel(pixel, x, y);
        };
        locator.control = [window](const std::string& name, int& x, int& y) {
            return window->locateControl(name, x, y);
        };
        // small enough for a README
        constexpr int kWindowPngWidth = 1000;
        locator.windowPng = [window](const std::string& path) {
            return window->writeWindowPng(path, kWindowPngWidth);
        };
        screen.setLocator(std::move(locator));
    }
}

void PhoneDisplay::stop() {
    // The order matters: the hook holds the window's raw pointer, so it has to go before the
    // window is destroyed, or a later frame would call into a dead object.
    m_loop = nullptr;
    FrameLoop::setEachTurn(nullptr);
    m_window.reset();
    if (m_gtk) {
        engine::WebView::setBackendFactory(nullptr);
        desktop::WebKitWebViewBackend::runPendingEvents();
    }
}

// Defined here and not in the header, where SimulatorWindow is only declared: the unique_ptr needs
// the full type to delete it.
PhoneDisplay::PhoneDisplay() = default;

// After an explicit stop this runs it a second time, which finds the pointers null already and
// repeats the GTK part, as m_gtk stays set.
PhoneDisplay::~PhoneDisplay() {
    stop();
}
