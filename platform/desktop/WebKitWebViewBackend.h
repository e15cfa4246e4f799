// Main thread only: GTK and WebKit run on the engine's main thread, which must pump GTK's
// main context (runPendingEvents once per frame, or runUntil while waiting).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/ui/WebViewBackend.h"

typedef struct _GtkWidget GtkWidget;

namespace desktop {

// A real browser behind the engine's web view: WebKitGTK in a GTK window.
//
// The app's own pages are addressed as "file:///android_asset/<name>", the phone's asset
// folder; here <name> is found in the engine's asset folders (FileUtils) and the page is
// shown under its own address, so location.href is the URL it was opened with. What such a
// page loads from that address is served from the same folders. Every navigation is offered
// to the client before it happens, with the URL as WebKit reports it (WebKit parses it first:
// "quillmoor://playAudio,http://x" arrives as "quillmoor://playAudio,http//x"); one the
// client keeps never loads. WebKit does not say here whether the page or a frame inside it
// navigates, so a frame's navigations are offered too, except those to the interface
// scheme: each document of the main frame gets a key of its own (the global wumbleBridgeKey,
// which no frame of another origin can read), and a navigation to the scheme reaches the
// client only when it carries that key ("quillmoor://<key>;back" is offered as
// "quillmoor://back"). Any other one is dropped.
class WebKitWebViewBackend : public engine::WebViewBackend {
public:
    struct Options {
        // The GtkFixed the page is placed in; null: an offscreen window of the backend's own,
        // as large as the director's frame.
        GtkWidget* container = nullptr;
        // A rectangle of the scene's space (origin bottom left) in the container's pixels
        // (origin top left); empty: through the director's view.
        std::function<engine::Rect(const engine::Rect&)> toContainer;
    };
    // ok false: the script threw or could not run; text is the error's message then, else
    // the value as JavaScript's String() spells it.
    using ScriptResult = std::function<void(bool ok, const std::string& text)>;

    // Starts GTK once; false when it cannot (no display).
    static bool startGtk();
    // Null when GTK cannot start.
    static std::unique_ptr<WebKitWebViewBackend> create();
    static std::unique_ptr<WebKitWebViewBackend> create(Options options);

    // Runs what GTK and WebKit have ready, without waiting.
    static void runPendingEvents();
    // Runs GTK (and `eachTurn`, e.g. an engine frame, at least every 10 ms) until `done`
    // answers true; false when `timeoutSeconds` of wall-clock time pass first.
    static bool runUntil(const std::function<bool()>& done, double timeoutSeconds,
                         const std::function<void()>& eachTurn = {});

    // The file an asset URL ("file:///android_asset/...") stands for, by the path it really
    // has; "" when there is none, or when it lies outside the asset folders or in the
    // writable folder or the key store.
    static std::string assetFile(const std::string& url);

    ~WebKitWebViewBackend() override;

    void setClient(Client* client) override;
    void loadURL(const std::string& url) override;
    void evaluateJS(const std::string& script) override;
    void evaluateJS(const std::string& script, ScriptResult result);
    void setBounces(bool bounces) override;
    void setOpacity(float opacity) override;
    void setFrame(const engine::Rect& frame) override;
    void setVisible(bool visible) override;
    void setInterfaceScheme(const std::string& scheme) override;
    std::string shownPageUrl() const override;

    // The page's visible content as a PNG file; `done` tells whether it was written.
    void writeSnapshot(const std::string& pngPath, std::function<void(bool written)> done);

    // The URL WebKit shows ("" before any).
    std::string currentURL() const;
    // Pixels in the container.
    engine::Rect frameInContainer() const;
    GtkWidget* widget() const;

private:
    struct Impl;
    explicit WebKitWebViewBackend(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> m_impl;
};

}  // namespace desktop
