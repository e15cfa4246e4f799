// Main thread only: GTK runs on the engine's main thread, pumped through
// WebKitWebViewBackend::runPendingEvents.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Geometry.h"

typedef struct _GtkWidget GtkWidget;
struct _cairo_surface;

namespace desktop {

// A desktop window standing for the phone: its screen shows the frames it is given, scaled
// to fit the desktop, and turns the mouse into touches and the keyboard into key presses.
// Its screen is a GtkFixed that a web view can be placed in, over the frame. A side panel
// of the program's own sits beside the screen.
class PhoneWindow {
public:
    struct Pointer {
        enum class Phase { Down, Move, Up };
        Phase phase = Phase::Down;
        // a pixel of the frame, from its top left
        engine::Vec2 framePixel;
    };
    struct Key {
        enum class Kind { Text, Return, Backspace };
        Kind kind = Kind::Text;
        std::string text;  // UTF-8, for Text
    };
    struct Callbacks {
        std::function<void(const Pointer&)> pointer;
        std::function<void(const Key&)> key;
        std::function<void()> closed;
    };

    // Null when GTK cannot start (no display). The panel may be null.
    static std::unique_ptr<PhoneWindow> create(const std::string& title,
                                               const engine::Size& frameSize, GtkWidget* panel,
                                               Callbacks callbacks);
    ~PhoneWindow();
    PhoneWindow(const PhoneWindow&) = delete;
    PhoneWindow& operator=(const PhoneWindow&) = delete;

    // Shows the frame (a cairo ARGB32 image surface; kept referenced until the next one).
    void showFrame(_cairo_surface* frame);
    // The phone turned, or its screen changed size: the screen is scaled anew.
    void setFrameSize(const engine::Size& frameSize);
    const engine::Size& frameSize() const;
    // Container pixels per frame pixel.
    double scale() const;

    // The screen's container for a web view, and where a rectangle of the scene (origin
    // bottom left, through the director's view) lies in it.
    GtkWidget* screenContainer() const;
    engine::Rect sceneToContainer(const engine::Rect& sceneRect) const;

    // An alert over the window; closed by its button.
    void showMessage(const std::string& title, const std::string& message);

    // The whole window as it is on the screen, as a PNG no wider than `maxWidth` pixels.
    bool writePng(const std::string& path, int maxWidth) const;

    bool isOpen() const;
    GtkWidget* widget() const;

    // Where a frame pixel, or a widget's centre, lies on the X screen (root coordinates);
    // false while not shown.
    bool screenPointOfFrame(const engine::Vec2& framePixel, int& x, int& y) const;
    static bool screenPointOfWidget(GtkWidget* widget, int& x, int& y);

private:
    struct Impl;
    explicit PhoneWindow(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> m_impl;
};

}  // namespace desktop
