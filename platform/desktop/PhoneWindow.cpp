/*
 * Shows a rendered frame in a GTK window, shrunk to fit the monitor, with an optional panel beside
 * it. fit derives one scale from the frame size and the work area; drawing multiplies by it, and
 * pointer events are divided by it to get back to frame pixels. create builds the widgets and
 * connects signal handlers that reach the shared Impl through a raw pointer, so the destructor
 * disconnects them before anything is freed. Closing the window only clears a flag and reports it;
 * the widgets live until the object is destroyed.
 */
#include "desktop/PhoneWindow.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "desktop/WebKitWebViewBackend.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"

namespace desktop {

namespace {

// room kept for the panel, the title bar and the desktop's own bars
constexpr int kPanelWidth = 400;
constexpr int kChromeHeight = 96;

}  // namespace

struct PhoneWindow::Impl {
    GtkWidget* window = nullptr;
    GtkWidget* screen = nullptr;  // the GtkFixed
    GtkWidget* drawing = nullptr;
    // A reference of the window's own, swapped by showFrame; null paints the area black.
    cairo_surface_t* frame = nullptr;
    engine::Size frameSize;
    // Container pixels for one frame pixel, the same on both axes, from 0.1 to 1.
    double scale = 1;
    bool open = true;
    // Set from a primary press to its release, so a Move or Up is reported only after a Down.
    bool pressed = false;
    Callbacks callbacks;

    void fit();
    // At scale 0.5 the widget point (100, 40) is frame pixel (200, 80). Nothing is clamped: a drag
    // that leaves the widget can give negative or too large coordinates.
    engine::Vec2 toFrame(double x, double y) const {
        return {static_cast<float>(x / scale), static_cast<float>(y / scale)};
    }
};

// Picks the tighter of the two axes. On a 1920 by 1080 work area 1520 by 984 are left, so a 1000
// by 1968 frame gets min(1, 1.52, 0.5) = 0.5 and is shown at 500 by 984.
void PhoneWindow::Impl::fit() {
    double available_width = 1280 - kPanelWidth;
    double available_height = 1024 - kChromeHeight;
    GdkDisplay* display = gtk_widget_get_display(window);
    // A working display may name no primary monitor, so the condition then tries monitor 0. With
    // neither, the 1280 by 1024 assumed above stands.
    if (GdkMonitor* monitor =
            display != nullptr ? gdk_display_get_primary_monitor(display) : nullptr;
        monitor != nullptr ||
        (display != nullptr && (monitor = gdk_display_get_monitor(display, 0)) != nullptr)) {
        GdkRectangle area;
        gdk_monitor_get_workarea(monitor, &area);
        available_width = area.width - kPanelWidth;
        available_height = area.height - kChromeHeight;
    }
    // The 1.0 keeps a small frame from being enlarged. The 0.1 keeps the scale positive even where
    // the work area is narrower than the panel and the available width is negative; toFrame
    // divides by it.
    scale = std::min({1.0, std::max(0.1, available_width / frameSize.width),
                      std::max(0.1, available_height / frameSize.height)});
    const int width = static_cast<int>(std::lround(frameSize.width * scale));
    const int height = static_cast<int>(std::lround(frameSize.height * scale));
    gtk_widget_set_size_request(screen, width, height);
    gtk_widget_set_size_request(drawing, width, height);
}

// Returns null when GTK cannot be started. The panel may be null, and the frame then stands alone
// in the row.
std::unique_ptr<PhoneWindow> PhoneWindow::create(const std::string& title,
                                                 const engine::Size& frameSize, GtkWidget* panel,
                                                 Callbacks callbacks) {
    if (!WebKitWebViewBackend::startGtk()) {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->callbacks = std::move(callbacks);
    impl->frameSize = frameSize;
    impl->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // This reference keeps the window pointer valid until the destructor gives it back, even after
    // GTK has destroyed the widget.
    g_object_ref_sink(impl->window);
    gtk_window_set_title(GTK_WINDOW(impl->window), title.c_str());
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_container_add(GTK_CONTAINER(impl->window), row);
    impl->screen = gtk_fixed_new();
    // Without this a panel taller than the frame would stretch the container to its own height.
    gtk_widget_set_valign(impl->screen, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), impl->screen, FALSE, FALSE, 0);
    impl->drawing = gtk_drawing_area_new();
    // A drawing area takes no keyboard focus by default, and key presses go to the focused widget.
    gtk_widget_set_can_focus(impl->drawing, TRUE);
    // A drawing area gets no button or key events unless they are asked for; motion is asked for
    // only while the primary button is held.
    gtk_widget_add_events(impl->drawing, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                             GDK_BUTTON1_MOTION_MASK | GDK_KEY_PRESS_MASK);
    gtk_fixed_put(GTK_FIXED(impl->screen), impl->drawing, 0, 0);
    if (panel != nullptr) {
        gtk_box_pack_start(GTK_BOX(row), panel, TRUE, TRUE, 0);
    }
    impl->fit();

    // The handlers keep this address. Moving the unique_ptr into the PhoneWindow below leaves the
    // Impl where it is, so the address stays good.
    Impl* raw = impl.get();
    g_signal_connect(impl->drawing, "draw",
                     G_CALLBACK(+[](GtkWidget*, cairo_t* cairo, gpointer data) -> gboolean {
                         auto* self = static_cast<Impl*>(data);
                         if (self->frame == nullptr) {
                             cairo_set_source_rgb(cairo, 0, 0, 0);
                             cairo_paint(cairo);
                             return FALSE;
                         }
                         // From here on cairo works in frame pixels, so the surface is placed
                         // unscaled at the origin. The filter belongs to the source pattern and
                         // must be set after the source.
                         cairo_scale(cairo, self->scale, self->scale);
                         cairo_set_source_surface(cairo, self->frame, 0, 0);
                         cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_GOOD);
                         cairo_paint(cairo);
                         return FALSE;
                     }),
                     raw);
    g_signal_connect(
        impl->drawing, "button-press-event",
        G_CALLBACK(+[](GtkWidget* widget, GdkEventButton* event, gpointer data) -> gboolean {
            auto* self = static_cast<Impl*>(data);
            // Any button brings the focus back from the panel, so that typing reaches the key
            // handler again.
            gtk_widget_grab_focus(widget);
            // GTK adds a separate double-click event to the two ordinary presses; dropping it
            // leaves two Downs for two Ups.
            if (event->button != 1 || event->type != GDK_BUTTON_PRESS) {
                return TRUE;
            }
            self->pressed = true;
            if (self->callbacks.pointer) {
                self->callbacks.pointer({Pointer::Phase::Down, self->toFrame(event->x, event->y)});
            }
            return TRUE;
        }),
        raw);
    g_signal_connect(
        impl->drawing, "motion-notify-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventMotion* event, gpointer data) -> gboolean {
            auto* self = static_cast<Impl*>(data);
            if (self->pressed && self->callbacks.pointer) {
                self->callbacks.pointer({Pointer::Phase::Move, self->toFrame(event->x, event->y)});
            }
            return TRUE;
        }),
        raw);
    g_signal_connect(
        impl->drawing, "button-release-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer data) -> gboolean {
            auto* self = static_cast<Impl*>(data);
            if (event->button != 1 || !self->pressed) {
                return TRUE;
            }
            self->pressed = false;
            if (self->callbacks.pointer) {
                self->callbacks.pointer({Pointer::Phase::Up, self->toFrame(event->x, event->y)});
            }
            return TRUE;
        }),
        raw);
    g_signal_connect(impl->drawing, "key-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer data) -> gboolean {
                         auto* self = static_cast<Impl*>(data);
                         // FALSE leaves the key to GTK's own handling.
                         if (!self->callbacks.key) {
                             return FALSE;
                         }
                         Key key;
                         if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
                             key.kind = Key::Kind::Return;
                         } else if (event->keyval == GDK_KEY_BackSpace) {
                             key.kind = Key::Kind::Backspace;
                         } else {
                             // Keys without a character, such as the arrows, give 0 and fall under
                             // the 0x20 limit with the control characters. They and Ctrl or Alt
                             // combinations are left to GTK.
                             const gunichar letter = gdk_keyval_to_unicode(event->keyval);
                             if (letter < 0x20 || letter == 0x7f ||
                                 (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0) {
                                 return FALSE;
                             }
                             // g_unichar_to_utf8 writes at most 6 bytes and no terminator; the
                             // zeros already in the buffer end the string.
                             char utf8[8] = {};
                             g_unichar_to_utf8(letter, utf8);
                             key.text = utf8;
                         }
                         self->callbacks.key(key);
                         return TRUE;
                     }),
                     raw);
    g_signal_connect(impl->window, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                         auto* self = static_cast<Impl*>(data);
                         self->open = false;
                         if (self->callbacks.closed) {
                             self->callbacks.closed();
                         }
                         return TRUE;  // the program lets the window go
                     }),
                     raw);
    gtk_widget_show_all(impl->window);
    gtk_widget_grab_focus(impl->drawing);
    return std::unique_ptr<PhoneWindow>(new PhoneWindow(std::move(impl)));
}

PhoneWindow::PhoneWindow(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

// The handlers go first, while both widgets still exist: destroying the window takes its children
// with it, and no signal may reach the Impl after that. The unref then gives back the reference
// taken in create.
PhoneWindow::~PhoneWindow() {
    g_signal_handlers_disconnect_by_data(m_impl->window, m_impl.get());
    g_signal_handlers_disconnect_by_data(m_impl->drawing, m_impl.get());
    gtk_widget_destroy(m_impl->window);
    g_object_unref(m_impl->window);
    if (m_impl->frame != nullptr) {
        cairo_surface_destroy(m_impl->frame);
    }
    WebKitWebViewBackend::runPendingEvents();
}

// Takes its own reference, so the caller may drop its own afterwards. Null removes the frame.
void PhoneWindow::showFrame(cairo_surface_t* frame) {
    if (frame != m_impl->frame) {
        if (frame != nullptr) {
            cairo_surface_reference(frame);
        }
        if (m_impl->frame != nullptr) {
            cairo_surface_destroy(m_impl->frame);
        }
        m_impl->frame = frame;
    }
    if (frame != nullptr) {
        // The same surface may come again with new pixels. Marking it dirty makes cairo drop what
        // it has cached, and the redraw is queued even when the pointer has not changed.
        cairo_surface_flush(frame);
        cairo_surface_mark_dirty(frame);
    }
    gtk_widget_queue_draw(m_impl->drawing);
}

// The surface held is not touched: until the next showFrame the old one is drawn at the new scale.
void PhoneWindow::setFrameSize(const engine::Size& frameSize) {
    if (frameSize.width == m_impl->frameSize.width &&
        frameSize.height == m_impl->frameSize.height) {
        return;
    }
    m_impl->frameSize = frameSize;
    m_impl->fit();
    gtk_window_resize(GTK_WINDOW(m_impl->window), 1, 1);  // shrinks to what is asked for
}

const engine::Size& PhoneWindow::frameSize() const {
    return m_impl->frameSize;
}

double PhoneWindow::scale() const {
    return m_impl->scale;
}

GtkWidget* PhoneWindow::screenContainer() const {
    return m_impl->screen;
}

// The scene's y grows upwards and the container's downwards, so the rectangle's upper edge,
// getMaxY, becomes the container's y.
engine::Rect PhoneWindow::sceneToContainer(const engine::Rect& rect) const {
    const engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    const auto s = static_cast<float>(m_impl->scale);
    // Without a view, scene units count as frame pixels. With a frame 1000 high and scale 0.5, a
    // rectangle at (100, 200) sized 300 by 50 lands at (50, 375), sized 150 by 25.
    if (view == nullptr) {
        return {rect.origin.x * s, (m_impl->frameSize.height - rect.getMaxY()) * s,
                rect.size.width * s, rect.size.height * s};
    }
    const engine::Size frame = view->getFrameSize();
    const engine::Size design = view->getDesignResolutionSize();
    // The centre of the design area falls on the centre of the frame. With design 400 by 800,
    // frame 1000 by 1600 and view scale 2, x 100 gives (100 - 200) * 2 + 500 = 300, and an upper
    // edge of 700 gives 800 - 300 * 2 = 200.
    const float left = (rect.getMinX() - design.width / 2) * view->getScaleX() + frame.width / 2;
    const float top = frame.height / 2 - (rect.getMaxY() - design.height / 2) * view->getScaleY();
    return {left * s, top * s, rect.size.width * view->getScaleX() * s,
            rect.size.height * view->getScaleY() * s};
}

void PhoneWindow::showMessage(const std::string& title, const std::string& message) {
    // Not modal, so the call returns at once; the dialog destroys itself on any response, or goes
    // with the window. The "%s" keeps percent signs in the message from being read as a format.
    GtkWidget* dialog =
        gtk_message_dialog_new(GTK_WINDOW(m_impl->window), GTK_DIALOG_DESTROY_WITH_PARENT,
                               GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show_all(dialog);
}

// Captures the whole window, panel included, and fails while the window has no GdkWindow yet. A
// maxWidth of 0 or less keeps the full size.
bool PhoneWindow::writePng(const std::string& path, int maxWidth) const {
    GdkWindow* window = gtk_widget_get_window(m_impl->window);
    if (window == nullptr) {
        return false;
    }
    const int width = gdk_window_get_width(window);
    const int height = gdk_window_get_height(window);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, width, height);
    if (shot == nullptr) {
        return false;
    }
    if (maxWidth > 0 && width > maxWidth) {
        // Keeps the proportions: 1000 by 800 with maxWidth 300 becomes 300 by 240. The height
        // stays at least 1, and a failed scaling leaves null, which the save below checks.
        GdkPixbuf* smaller = gdk_pixbuf_scale_simple(
            shot, maxWidth, std::max(1, height * maxWidth / width), GDK_INTERP_BILINEAR);
        g_object_unref(shot);
        shot = smaller;
    }
    GError* error = nullptr;
    const bool written = shot != nullptr && gdk_pixbuf_save(shot, path.c_str(), "png", &error,
                                                            "compression", "9", nullptr);
    if (error != nullptr) {
        g_error_free(error);
    }
    if (shot != nullptr) {
        g_object_unref(shot);
    }
    return written;
}

bool PhoneWindow::isOpen() const {
    return m_impl->open;
}

GtkWidget* PhoneWindow::widget() const {
    return m_impl->window;
}

// The drawing area has a GdkWindow of its own, whose origin is the frame's upper left corner on
// the screen. On false, x and y are left as they were.
bool PhoneWindow::screenPointOfFrame(const engine::Vec2& framePixel, int& x, int& y) const {
    GdkWindow* window = gtk_widget_get_window(m_impl->drawing);
    if (window == nullptr) {
        return false;
    }
    int left = 0;
    int top = 0;
    gdk_window_get_origin(window, &left, &top);
    x = left + static_cast<int>(std::lround(framePixel.x * m_impl->scale));
    y = top + static_cast<int>(std::lround(framePixel.y * m_impl->scale));
    return true;
}

// Gives the widget's centre. It goes through the toplevel because a widget may have no GdkWindow
// of its own; an unmapped widget has no place on the screen, so it returns false and leaves x and
// y alone.
bool PhoneWindow::screenPointOfWidget(GtkWidget* widget, int& x, int& y) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GdkWindow* window = top != nullptr ? gtk_widget_get_window(top) : nullptr;
    int inTopX = 0;
    int inTopY = 0;
    if (window == nullptr || !gtk_widget_get_mapped(widget) ||
        !gtk_widget_translate_coordinates(widget, top, gtk_widget_get_allocated_width(widget) / 2,
                                          gtk_widget_get_allocated_height(widget) / 2, &inTopX,
                                          &inTopY)) {
        return false;
    }
    int left = 0;
    int topY = 0;
    gdk_window_get_origin(window, &left, &topY);
    x = left + inTopX;
    y = topY + inTopY;
    return true;
}

}  // namespace desktop
