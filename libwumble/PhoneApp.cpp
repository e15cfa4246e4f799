/*
 * Runs the application inside a phone host that supplies the pixels and the input. Touches, keys
 * and text are queued under a mutex from the UI thread; each call of frame() takes the whole
 * queue, delivers it, runs one turn of the director's loop and copies the Cairo surface into the
 * host's buffer if the picture differs. start() must succeed before anything else has an effect,
 * and stop() takes the engine's shared state apart so that another start() can follow. Everything
 * but the input queue is unlocked and belongs to the frame thread.
 */
#include "PhoneApp.h"

#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include "PhoneAudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/core/Log.h"
#include "engine/nodes/Scene.h"
#include "engine/render/CairoRenderer.h"
#include "engine/ui/EditBox.h"
#include "launch/AppDelegate.h"
#include "net/WorkerThreads.h"
#include "webmodule/WebViewScene.h"

#include <cairo.h>

namespace {

// What the UI thread hands to the frame thread.
struct Input {
    // The kind decides which other fields count: action and pointers for Touch, text for Text, key
    // for Key, and none for Back.
    enum class Kind { Touch, Back, Text, Key } kind = Kind::Touch;
    PhoneApp::TouchAction action = PhoneApp::TouchAction::Began;
    std::vector<PhoneApp::Pointer> pointers;
    std::string text;
    PhoneApp::Key key = PhoneApp::Key::Return;
};

std::mutex g_inputMutex;
std::deque<Input> g_inputs;
// Kept apart from g_running because the UI thread must not read that pointer, which the frame
// thread sets and resets without a lock.
bool g_accepting = false;  // under g_inputMutex: touches count only while the app runs

// The frame thread's own state.
struct Running {
    std::unique_ptr<AppDelegate> app;
    // Only keeps a repeated pause() or resume() from acting twice; frame() does not consult it.
    bool paused = false;
    // what the buffer was last given: a frame like it needs no copy
    std::vector<std::uint32_t> shown;
    // This address, the stride and the size together identify the buffer last written. It is
    // compared, never dereferenced, so the host may free the buffer between frames.
    const std::uint8_t* shownBuffer = nullptr;
    int shownStride = 0;
    int shownWidth = 0;
    int shownHeight = 0;
};
// Non-null exactly while the app runs, from start() to stop().
std::unique_ptr<Running> g_running;

// Runs what other threads handed to the main thread until none hands more (bounded: work
// that keeps handing itself on is left).
void drainHandedOverWork(engine::Director* director) {
    // Each round waits for the workers before counting, because a busy worker could still add a
    // function after the count. Functions that run may start new worker jobs in turn, hence the
    // repetition, which ends after 100 rounds at the latest.
    for (int round = 0; round < 100; ++round) {
        net::WorkerThreads::waitUntilIdle();
        if (director->getScheduler()->pendingMainThreadFunctions() == 0) {
            return;
        }
        director->getScheduler()->runMainThreadFunctions();
    }
}

void deliver(const Input& input) {
    engine::Director* director = engine::Director::getInstance();
    if (input.kind == Input::Kind::Back) {
        // the key does what a module page's own back arrow does; elsewhere the scenes have
        // buttons of their own to leave by
        if (auto* module = dynamic_cast<WebViewScene*>(director->getRunningScene())) {
            // A running scene of another class, or none at all, makes the cast null, and the key
            // press is dropped.
            module->handleBridgeUrl("quillmoor://back");
        }
        return;
    }
    if (input.kind == Input::Kind::Text) {
        engine::EditBox::typeText(input.text);
        return;
    }
    if (input.kind == Input::Kind::Key) {
        if (input.key == PhoneApp::Key::Return) {
            engine::EditBox::pressReturnOnFocused();
        } else {
            engine::EditBox::deleteBackwardOnFocused();
        }
        return;
    }
    engine::GLView* view = director->getOpenGLView();
    if (view == nullptr) {
        return;
    }
    engine::TouchDispatcher* touches = director->getTouchDispatcher();
    for (const PhoneApp::Pointer& pointer : input.pointers) {
        // Pointers arrive in frame pixels and are converted only now, with the view as it stands
        // at delivery, so a resize handled since they were queued is taken into account.
        const engine::Vec2 point =
            view->convertFramePointToDesign(engine::Vec2(pointer.x, pointer.y));
        // One action applies to every pointer in the list; the id is what lets the dispatcher
        // follow each finger from began to ended.
        switch (input.action) {
            case PhoneApp::TouchAction::Began:
                touches->touchBegan(pointer.id, point);
                break;
            case PhoneApp::TouchAction::Moved:
                touches->touchMoved(pointer.id, point);
                break;
            case PhoneApp::TouchAction::Ended:
                touches->touchEnded(pointer.id, point);
                break;
            case PhoneApp::TouchAction::Cancelled:
                touches->touchCancelled(pointer.id);
                break;
        }
    }
}

void runInputs() {
    std::deque<Input> inputs;
    {
        std::lock_guard<std::mutex> lock(g_inputMutex);
        // Swapping empties the shared queue in one short step, and delivery happens after the lock
        // is released. Holding it would block the UI thread during scene code, and a handler that
        // queued input itself would deadlock on this non-recursive mutex. Input that arrives
        // meanwhile waits for the next frame.
        inputs.swap(g_inputs);
    }
    for (const Input& input : inputs) {
        deliver(input);
    }
}

void queue(Input input) {
    std::lock_guard<std::mutex> lock(g_inputMutex);
    // Input sent before start() or after stop() is dropped here, so the callers need no check of
    // their own.
    if (g_accepting) {
        g_inputs.push_back(std::move(input));
    }
}

}  // namespace

bool PhoneApp::start(const std::string& dataFolder, engine::FileUtils::AssetSource assets,
                     int width, int height, float density) {
    // Refuses a second start, an empty frame and a missing asset source before any shared state is
    // changed, so a false answer leaves a running app as it was.
    if (g_running || width <= 0 || height <= 0 || !assets) {
        return false;
    }
    engine::Director* director = engine::Director::getInstance();
    // The calling thread becomes the engine's main thread, so frame() and the other lifecycle
    // calls belong on it too.
    director->setMainThread();
    // host callbacks still hand work over while the app is stopped (a card laid on the phone):
    // none of it is this app's
    director->getScheduler()->discardMainThreadFunctions();

    auto* files = engine::FileUtils::getInstance();
    files->setWritablePath(dataFolder);
    // Read back after setWritablePath, so the cache lies under this run's data folder.
    std::string cache = files->getWritablePath() + "asset-cache";
    files->setSearchPaths({});
    files->setAssetSource(std::move(assets), cache);

    g_running = std::make_unique<Running>();
    engine::logf(engine::LogPriority::Debug, "main", "------>phone frame %dx%d at density %.2f",
                 width, height, static_cast<double>(density));
    // The view, renderer and audio backend are in place before AppDelegate launches: it finds this
    // view instead of creating its own, and the first scene can already draw and play. The density
    // is only logged and does not affect the frame size.
    director->setOpenGLView(engine::GLView::createWithFrameSize(
        "phone", engine::Size(static_cast<float>(width), static_cast<float>(height))));
    director->setRenderer(std::make_unique<engine::CairoRenderer>());
    engine::AudioEngine::setBackend(std::make_shared<PhoneAudioBackend>());
    director->startAnimation();
    {
        std::lock_guard<std::mutex> lock(g_inputMutex);
        g_inputs.clear();
        // Input is accepted from before the launch, but what arrives during it stays queued until
        // the first frame().
        g_accepting = true;
    }
    g_running->app = std::make_unique<AppDelegate>();
    g_running->app->initGLContextAttrs();
    g_running->app->applicationDidFinishLaunching();
    return true;
}

// Keeps the picture fitted to a resized or rotated surface. The resolution policy is passed on
// unchanged, and the content scale factor is not chosen anew here.
void PhoneApp::surfaceChanged(int width, int height) {
    if (!g_running || width <= 0 || height <= 0) {
        return;
    }
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    if (view == nullptr) {
        return;
    }
    const engine::Size before = view->getFrameSize();
    engine::Size design = view->getDesignResolutionSize();
    // the design area turns with the surface
    if ((before.width > before.height) != (width > height) && width != height) {
        // Going from 800x480 to 480x800 turns a 480x320 design area into 320x480. A resize that
        // keeps the orientation leaves the design area alone.
        design = engine::Size(design.height, design.width);
    }
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    view->setDesignResolutionSize(design.width, design.height, view->getResolutionPolicy());
}

// Answers true only when it wrote to the buffer. False covers both an unchanged picture and a
// failure, so the host can simply skip posting the bitmap. The host must leave the pixels alone
// between calls, because an unchanged frame is not written again.
bool PhoneApp::frame(std::uint8_t* pixels, std::size_t capacity, int stride) {
    if (!g_running) {
        return false;
    }
    engine::Director* director = engine::Director::getInstance();
    runInputs();
    // Input and scene logic advance before the buffer is looked at, so the app goes on even when
    // there is nowhere to draw.
    director->mainLoop();

    auto* renderer = dynamic_cast<engine::CairoRenderer*>(director->getRenderer());
    cairo_surface_t* surface = renderer != nullptr ? renderer->frameSurface() : nullptr;
    if (surface == nullptr || pixels == nullptr) {
        return false;
    }
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int sourceStride = cairo_image_surface_get_stride(surface);
    // The last row needs only its pixels, not a full stride: 100x50 with a stride of 512 needs 512
    // * 49 + 400 = 25488 bytes. Checking the stride first also rules out a negative one before the
    // cast to an unsigned type.
    if (stride < width * 4 ||
        capacity < static_cast<std::size_t>(stride) * static_cast<std::size_t>(height - 1) +
                       static_cast<std::size_t>(width) * 4) {
        engine::logf(engine::LogPriority::Error, "main",
                     "------>a frame of %dx%d does not fit a buffer of %zu bytes, rows of %d",
                     width, height, capacity, stride);
        return false;
    }
    const auto* source = cairo_image_surface_get_data(surface);
    Running& running = *g_running;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const bool sameBuffer = running.shownBuffer == pixels && running.shownStride == stride &&
                            running.shownWidth == width && running.shownHeight == height;
    if (sameBuffer && !director->lastFrameChanged()) {
        // the renderer drew nothing: the buffer already shows this frame
        return false;
    }
    // The renderer may have redrawn the same picture, so the rows are compared up to the first
    // difference. On the very first frame the remembered address is null, so the empty copy is
    // never read here.
    if (sameBuffer) {
        bool same = true;
        for (int y = 0; y < height && same; ++y) {
            // The two sides step differently: Cairo's rows may be padded to sourceStride bytes,
            // while the remembered copy is packed at width pixels a row.
            same = std::memcmp(source + static_cast<std::size_t>(y) * sourceStride,
                               running.shown.data() + static_cast<std::size_t>(y) * width,
                               static_cast<std::size_t>(width) * 4) == 0;
        }
        if (same) {
            return false;
        }
    }
    running.shown.resize(count);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            source + static_cast<std::size_t>(y) * sourceStride);
        std::memcpy(running.shown.data() + static_cast<std::size_t>(y) * width, row,
                    static_cast<std::size_t>(width) * 4);
        std::uint8_t* out = pixels + static_cast<std::size_t>(y) * stride;
        // cairo keeps premultiplied ARGB in native words; the bitmap wants R, G, B, A bytes
        for (int x = 0; x < width; ++x) {
            const std::uint32_t argb = row[x];
            // The cast keeps the low byte of each shift: 0xFF336699 becomes the bytes 33, 66, 99,
            // FF. Shifting the word gives the same order on any endianness, and the colours stay
            // premultiplied.
            out[4 * x] = static_cast<std::uint8_t>(argb >> 16);
            out[4 * x + 1] = static_cast<std::uint8_t>(argb >> 8);
            out[4 * x + 2] = static_cast<std::uint8_t>(argb);
            out[4 * x + 3] = static_cast<std::uint8_t>(argb >> 24);
        }
    }
    // Recorded only after a complete copy, so these fields and the remembered pixels describe the
    // same frame.
    running.shownBuffer = pixels;
    running.shownStride = stride;
    running.shownWidth = width;
    running.shownHeight = height;
    return true;
}

// The pointers are copied into the queue, so the caller's list need not outlive the call.
void PhoneApp::touch(TouchAction action, const std::vector<Pointer>& pointers) {
    Input input;
    input.kind = Input::Kind::Touch;
    input.action = action;
    input.pointers = pointers;
    queue(std::move(input));
}

void PhoneApp::back() {
    Input input;
    input.kind = Input::Kind::Back;
    queue(std::move(input));
}

void PhoneApp::typeText(const std::string& text) {
    Input input;
    input.kind = Input::Kind::Text;
    input.text = text;
    queue(std::move(input));
}

// Return goes to the focused edit box as such; any other key value deletes one step backward when
// it is delivered.
void PhoneApp::key(Key key) {
    Input input;
    input.kind = Input::Kind::Key;
    input.key = key;
    queue(std::move(input));
}

void PhoneApp::pause() {
    if (!g_running || g_running->paused) {
        return;
    }
    g_running->paused = true;
    engine::AudioEngine::pauseAll();
    g_running->app->applicationDidEnterBackground();
    // a finger on the screen is gone with the app
    engine::Director::getInstance()->getTouchDispatcher()->cancelAllTouches();
}

// Undoes pause() in reverse order: the animation starts again before the sound. The cancelled
// touches do not come back.
void PhoneApp::resume() {
    if (!g_running || !g_running->paused) {
        return;
    }
    g_running->paused = false;
    g_running->app->applicationWillEnterForeground();
    engine::AudioEngine::resumeAll();
}

// Takes the app down in a fixed order: input, sound and scenes first, then leftover work, and only
// then the renderer, audio backend, AppDelegate and asset source, which that work might still use.
// Calling it when nothing runs does nothing.
void PhoneApp::stop() {
    if (!g_running) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_inputMutex);
        g_accepting = false;
        g_inputs.clear();
    }
    engine::Director* director = engine::Director::getInstance();
    engine::AudioEngine::stopAll();
    director->stopAnimation();
    director->end();
    // what workers still had for the app runs now, against no scene, and is gone
    drainHandedOverWork(director);
    // Ends the director a second time, because the work just drained may have opened a scene, as a
    // route to the login screen does.
    director->end();
    director->getScheduler()->unscheduleAll();
    director->getActionManager()->removeAllActions();
    director->setRenderer(nullptr);
    engine::AudioEngine::setBackend(nullptr);
    // Lifts the stop made above, so the shared director is not left halted after this run.
    director->startAnimation();
    g_running->app.reset();
    g_running.reset();
    engine::FileUtils::getInstance()->setAssetSource(nullptr, "");
}

bool PhoneApp::isRunning() {
    return g_running != nullptr;
}

int PhoneApp::frameWidth() {
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    // The director's view can be present without a running app, so both are checked; 0 means there
    // is no frame.
    return g_running && view != nullptr ? static_cast<int>(view->getFrameSize().width) : 0;
}

int PhoneApp::frameHeight() {
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    return g_running && view != nullptr ? static_cast<int>(view->getFrameSize().height) : 0;
}
