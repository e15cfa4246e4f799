/*
 * Joins the phone window, the control panel and the running app, and drives them by turns. Opening
 * starts GTK, builds the panel before the window that holds its widget, then hooks both into the
 * engine's web pages, message boxes and log. Messages and log lines may come from other threads,
 * so they are queued under a mutex, and a turn moves them to the widgets and draws when due. The
 * caller repeats turns until one answers false.
 */
#include "SimulatorWindow.h"

#include <chrono>
#include <cstdlib>

#include "Console.h"
#include "ReportingAudioBackend.h"
#include "ScreenQuery.h"
#include "desktop/PhoneWindow.h"
#include "desktop/WebKitWebViewBackend.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/core/Log.h"
#include "engine/nodes/Scene.h"
#include "engine/render/CairoRenderer.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/MessageBox.h"
#include "engine/ui/WebView.h"
#include "host/DesktopHost.h"

namespace {

// the screen is drawn at most this often: the app's frames keep their own pace
constexpr double kDrawInterval = 1.0 / 30;

// A steady clock does not jump when the system time is set, which would upset the drawing
// interval.
double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The pointer stands for a single finger, id 0. Moves and releases are passed on only while that
// touch is active, so moving without a press reaches no node.
void touch(const desktop::PhoneWindow::Pointer& pointer) {
    auto* touches = engine::Director::getInstance()->getTouchDispatcher();
    const engine::Vec2 point = ScreenQuery::frameToScene(pointer.framePixel);
    switch (pointer.phase) {
        case desktop::PhoneWindow::Pointer::Phase::Down:
            touches->touchBegan(0, point);
            break;
        case desktop::PhoneWindow::Pointer::Phase::Move:
            if (touches->isTouchActive(0)) {
                touches->touchMoved(0, point);
            }
            break;
        case desktop::PhoneWindow::Pointer::Phase::Up:
            if (touches->isTouchActive(0)) {
                touches->touchEnded(0, point);
            }
            break;
    }
}

void press(const desktop::PhoneWindow::Key& key) {
    switch (key.kind) {
        case desktop::PhoneWindow::Key::Kind::Text:
            engine::EditBox::typeText(key.text);
            break;
        case desktop::PhoneWindow::Key::Kind::Return:
            engine::EditBox::pressReturnOnFocused();
            break;
        case desktop::PhoneWindow::Key::Kind::Backspace:
            engine::EditBox::deleteBackwardOnFocused();
            break;
    }
}

}  // namespace

// Null, having said why, when GTK or the window cannot start. The engine's hooks are set only
// after both, so a failed open leaves none behind.
std::unique_ptr<SimulatorWindow> SimulatorWindow::open(const engine::Size& frameSize,
                                                       std::shared_ptr<host::DesktopHost> host,
                                                       std::shared_ptr<ReportingAudioBackend> audio,
                                                       const std::vector<ControlPanel::Card>& cards,
                                                       ControlPanel::RunLine runLine) {
    if (!desktop::WebKitWebViewBackend::startGtk()) {
        sayNoDisplay();
        return nullptr;
    }
    std::unique_ptr<SimulatorWindow> simulator(new SimulatorWindow());
    simulator->m_host = std::move(host);
    simulator->m_audio = std::move(audio);
    simulator->m_panel = std::make_unique<ControlPanel>(cards, std::move(runLine));
    SimulatorWindow* self = simulator.get();
    desktop::PhoneWindow::Callbacks callbacks;
    callbacks.pointer = touch;
    callbacks.key = press;
    callbacks.closed = [self] { self->m_closed = true; };
    simulator->m_window =
        desktop::PhoneWindow::create("Wumble", frameSize, simulator->m_panel->widget(), callbacks);
    if (!simulator->m_window) {
        say("the window cannot open");
        return nullptr;
    }
    simulator->m_renderer = std::make_unique<engine::CairoRenderer>();

    // The page factory keeps this plain pointer, so it has to be taken out before the window is
    // destroyed.
    desktop::PhoneWindow* window = simulator->m_window.get();
    engine::WebView::setBackendFactory([window]() -> std::unique_ptr<engine::WebViewBackend> {
        desktop::WebKitWebViewBackend::Options options;
        options.container = window->screenContainer();
        options.toContainer = [window](const engine::Rect& rect) {
            return window->sceneToContainer(rect);
        };
        return desktop::WebKitWebViewBackend::create(std::move(options));
    });
    // from any thread: kept for the next turn
    std::weak_ptr<Pending> pending = simulator->m_pending;
    // The hooks hold the queue weakly: once the simulator is gone, lock() fails and nothing is
    // queued. say comes before the mutex is taken because its line can come back through the say
    // listener, which locks the same mutex.
    engine::MessageBox::setPresenter(
        [pending](const std::string& message, const std::string& title) {
            say("message box \"" + title + "\": " + message);
            if (auto queue = pending.lock()) {
                std::lock_guard<std::mutex> lock(queue->mutex);
                queue->messages.emplace_back(title, message);
            }
        });
    setSayListener([pending](const std::string& line) {
        if (auto queue = pending.lock()) {
            std::lock_guard<std::mutex> lock(queue->mutex);
            // True marks the program's own lines, false those of the engine's log.
            queue->logLines.emplace_back(line, true);
        }
    });
    engine::LogBuffer::setListener([pending](const std::string& line) {
        if (auto queue = pending.lock()) {
            std::lock_guard<std::mutex> lock(queue->mutex);
            queue->logLines.emplace_back(line, false);
        }
    });
    // Adding 0.5 before the cut rounds: a scale of 0.667 gives 67.2 and shows 67.
    say("the phone's screen is shown at " +
        std::to_string(static_cast<int>(window->scale() * 100 + 0.5)) + " % in the window");
    return simulator;
}

void SimulatorWindow::sayNoDisplay() {
    const char* display = std::getenv("DISPLAY");
    say(std::string("no display to open the window on (DISPLAY is ") +
        (display != nullptr && *display ? std::string("\"") + display + "\", which cannot be opened"
                                        : std::string("not set")) +
        "); run with --headless");
}

// The hooks go first, as the page factory points into the window; the window then goes before the
// panel whose widget it was given.
SimulatorWindow::~SimulatorWindow() {
    engine::LogBuffer::setListener(nullptr);
    setSayListener(nullptr);
    engine::MessageBox::setPresenter(nullptr);
    engine::WebView::setBackendFactory(nullptr);
    m_window.reset();
    m_panel.reset();
}

// The size stays the same: the call is made to have the page placed again. Hidden nodes are
// visited too.
void SimulatorWindow::replacePages(engine::Node* node) {
    if (auto* page = dynamic_cast<engine::WebView*>(node)) {
        page->setContentSize(page->getContentSize());
    }
    for (engine::Node* child : node->getChildren()) {
        replacePages(child);
    }
}

void SimulatorWindow::draw() {
    auto* director = engine::Director::getInstance();
    engine::Scene* scene = director->getRunningScene();
    const engine::GLView* view = director->getOpenGLView();
    if (scene == nullptr || view == nullptr) {
        return;
    }
    // the app turned the phone: its view's frame changed sides, the screen is scaled anew
    // and a page shown over it placed again
    const engine::Size frame = view->getFrameSize();
    bool resized = false;
    if (frame.width != m_window->frameSize().width ||
        frame.height != m_window->frameSize().height) {
        // The window takes the new size first, because pages are placed through its
        // sceneToContainer.
        m_window->setFrameSize(frame);
        replacePages(scene);
        resized = true;
    }
    m_renderer->drawFrame(*scene, *view);
    // a frame that changed nothing is not shown again: GTK then has nothing to paint
    if (resized || m_renderer->lastFrameChanged() || !m_frameShown) {
        m_window->showFrame(m_renderer->frameSurface());
        m_frameShown = true;
    }
}

// One pass of the caller's loop; after the window is closed the pass is still completed, then
// answers false.
bool SimulatorWindow::turn() {
    std::deque<std::pair<std::string, bool>> lines;
    std::deque<std::pair<std::string, std::string>> messages;
    {
        // Swapping empties the queues in one short hold of the mutex. The widgets are filled after
        // its release, so a line logged meanwhile waits for the next turn instead of locking a
        // mutex this thread holds.
        std::lock_guard<std::mutex> lock(m_pending->mutex);
        lines.swap(m_pending->logLines);
        messages.swap(m_pending->messages);
    }
    for (const auto& [line, program] : lines) {
        m_panel->addLogLine(line, program);
    }
    for (const auto& [title, message] : messages) {
        m_window->showMessage(title, message);
    }
    const double now = secondsNow();
    // Turns may come faster than drawing: at 10 ms a turn one in four draws, as 30 ms is still
    // under 33.3.
    if (now - m_lastDrawn >= kDrawInterval) {
        m_lastDrawn = now;
        draw();
        m_panel->showPlaying(m_audio->playing());
        // the panel's label is set only when it changes, which spares GTK a layout a turn
        const bool reader = m_host->isReaderConnected();
        if (m_readerShown != (reader ? 1 : 0)) {
            m_readerShown = reader ? 1 : 0;
            m_panel->showReader(reader);
        }
    }
    return !m_closed;
}

bool SimulatorWindow::locateFramePixel(const engine::Vec2& framePixel, int& x, int& y) const {
    return m_window->screenPointOfFrame(framePixel, x, y);
}

// An unknown name gives a null control and so false, with x and y left as they were.
bool SimulatorWindow::locateControl(const std::string& name, int& x, int& y) const {
    GtkWidget* control = m_panel->control(name);
    return control != nullptr && desktop::PhoneWindow::screenPointOfWidget(control, x, y);
}

std::vector<std::string> SimulatorWindow::controlNames() const {
    return m_panel->controlNames();
}

bool SimulatorWindow::writeWindowPng(const std::string& path, int maxWidth) const {
    return m_window->writePng(path, maxWidth);
}
