/*
 * Writes a PNG of the running scene and, if WebKit shows a page in it, paints the page's picture
 * on top. useWebKitWhenDisplayed sets the web view factory, so it affects only web views created
 * after it. write may run the app for several seconds while it waits for a page, so the scene can
 * change under it. The scene is drawn to the file first; the page is then written to a second
 * file, merged into the first and removed.
 */
#include "SceneSnapshot.h"

#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "FrameLoop.h"
#include "desktop/WebKitWebViewBackend.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/nodes/Scene.h"
#include "engine/render/CairoRenderer.h"
#include "engine/ui/WebView.h"
#include "webmodule/WebViewScene.h"

namespace {

namespace fs = std::filesystem;

// a page's picture comes within a frame or two; this only guards against a hang
constexpr double kPageSnapshotSeconds = 10;

// a little longer than a module page's fade-in
constexpr double kFadeInSeconds = 0.3;

// the GTK pump's place in the scheduler
const int kGtkPump = 0;

// The first web view shown by WebKit in the tree below `node`.
engine::WebView* shownWebView(engine::Node* node) {
    // A web view that is hidden or has another backend does not end the search; its children and
    // siblings are still tried. The node must not be null.
    if (auto* view = dynamic_cast<engine::WebView*>(node)) {
        if (view->isVisible() &&
            dynamic_cast<desktop::WebKitWebViewBackend*>(view->getBackend()) != nullptr) {
            return view;
        }
    }
    for (engine::Node* child : node->getChildren()) {
        if (engine::WebView* view = shownWebView(child)) {
            return view;
        }
    }
    return nullptr;
}

// Runs the app in real time for `seconds`, or until `done`.
bool runFor(double seconds, const std::function<bool()>& done = nullptr) {
    // The deadline is converted to the clock's own tick type because seconds may be fractional, as
    // the 0.3 of the fade-in is. Without a condition the answer is true once the time is up; with
    // one, it tells whether the condition holds at the end.
    const auto deadline =
        FrameLoop::Clock::now() + std::chrono::duration_cast<FrameLoop::Clock::duration>(
                                      std::chrono::duration<double>(seconds));
    FrameLoop::runUntil(deadline, done);
    return !done || done();
}

// The page's picture painted over the scene's, where the page lies on the screen.
bool paintPage(const std::string& scenePng, const std::string& pagePng,
               const engine::Rect& pagePixels, const engine::Size& framePixels, float opacity) {
    // Cairo returns a surface in an error state, not null, when a PNG cannot be read, so the
    // status is tested and both surfaces are destroyed on either path.
    cairo_surface_t* scene = cairo_image_surface_create_from_png(scenePng.c_str());
    cairo_surface_t* page = cairo_image_surface_create_from_png(pagePng.c_str());
    bool written = false;
    if (cairo_surface_status(scene) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_status(page) == CAIRO_STATUS_SUCCESS && framePixels.width > 0) {
        // The page's place is given in frame pixels, but the scene's PNG may have another size. A
        // PNG 3840 wide for a frame 1920 wide gives a scale of 2, so a page at 100, 50 is painted
        // at 200, 100 and twice as large.
        const double scale = cairo_image_surface_get_width(scene) / framePixels.width;
        cairo_t* cr = cairo_create(scene);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, page, pagePixels.origin.x, pagePixels.origin.y);
        cairo_paint_with_alpha(cr, opacity);
        cairo_destroy(cr);
        written = cairo_surface_write_to_png(scene, scenePng.c_str()) == CAIRO_STATUS_SUCCESS;
    }
    cairo_surface_destroy(page);
    cairo_surface_destroy(scene);
    return written;
}

}  // namespace

bool SceneSnapshot::useWebKitWhenDisplayed() {
    if (!desktop::WebKitWebViewBackend::startGtk()) {
        return false;
    }
    engine::WebView::setBackendFactory([]() -> std::unique_ptr<engine::WebViewBackend> {
        return desktop::WebKitWebViewBackend::create();
    });
    // The scheduler is given the constant's address, so it is the address that identifies the
    // pump, not the value 0. Without the pump GTK's events would not be handled while the app's
    // own loop runs.
    engine::Director::getInstance()->getScheduler()->scheduleUpdate(
        &kGtkPump, [](float) { desktop::WebKitWebViewBackend::runPendingEvents(); });
    return true;
}

bool SceneSnapshot::write(const std::string& path, std::string& error) {
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = director->getRunningScene();
    if (scene == nullptr || director->getOpenGLView() == nullptr) {
        error = "no scene is showing";
        return false;
    }
    // a module's first page takes a moment to come: until then only its loading animation shows
    if (auto* module = dynamic_cast<WebViewScene*>(scene)) {
        if (module->getLoadingSprite() != nullptr && module->getWebView() != nullptr &&
            dynamic_cast<desktop::WebKitWebViewBackend*>(module->getWebView()->getBackend())) {
            // The module may be closed and freed while the app runs, so the wait holds it weakly
            // and also ends when it is gone.
            const engine::WeakPtr<WebViewScene> shown(module);
            runFor(kPageSnapshotSeconds, [&] {
                return shown.get() == nullptr || shown.get()->getLoadingSprite() == nullptr;
            });
            // The page is later painted at the web view's opacity, so a picture taken during the
            // fade-in would show it faint.
            runFor(kFadeInSeconds);
        }
        // The frames just run may have replaced the scene, so the earlier pointer is not used
        // again.
        scene = director->getRunningScene();
        if (scene == nullptr) {
            error = "no scene is showing";
            return false;
        }
    }
    std::error_code code;
    const fs::path folder = fs::path(path).parent_path();
    // A bare file name has no parent folder to create. An error here is not reported by itself; it
    // shows when the snapshot cannot be written.
    if (!folder.empty()) {
        fs::create_directories(folder, code);
    }
    // The Cairo renderer is in place for this one drawing and is taken out before the result is
    // looked at, so a failed snapshot does not leave it behind.
    director->setRenderer(std::make_unique<engine::CairoRenderer>());
    const bool drawn = director->snapshot(path);
    director->setRenderer(nullptr);
    if (!drawn) {
        error = "cannot write " + path;
        return false;
    }
    // The scene's picture is already at the path from here on. Without a WebKit page it is the
    // finished result.
    engine::WebView* view = shownWebView(scene);
    if (view == nullptr) {
        return true;
    }
    auto* page = static_cast<desktop::WebKitWebViewBackend*>(view->getBackend());
    const std::string pagePng = path + ".page.png";
    bool answered = false;
    bool pageWritten = false;
    page->writeSnapshot(pagePng, [&](bool written) {
        answered = true;
        pageWritten = written;
    });
    runFor(kPageSnapshotSeconds, [&] { return answered; });
    bool painted = false;
    if (pageWritten) {
        painted = paintPage(path, pagePng, page->frameInContainer(),
                            director->getOpenGLView()->getFrameSize(), view->getOpacity());
    }
    // The page's picture is only a step on the way and goes whether or not it could be painted.
    std::remove(pagePng.c_str());
    if (!painted) {
        error = "the web page could not be drawn into " + path;
    }
    return painted;
}
