#include "desktop/WebKitWebViewBackend.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/Log.h"
#include "kits/KeyStore.h"

namespace desktop {

namespace {

constexpr char kAssetRoot[] = "file:///android_asset/";
// where the web process extension sends what an asset page loads from its own address
constexpr char kAssetScheme[] = "wumble-asset";
constexpr char kLogTag[] = "main";

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool isAssetUrl(const std::string& url) {
    return startsWith(url, kAssetRoot);
}

// what the web process extension tells of each new document of the main frame: its key
constexpr char kKeyMessage[] = "bridge-key";

bool hasScheme(const std::string& url, const std::string& scheme) {
    if (scheme.empty() || url.size() < scheme.size() + 3 ||
        url.compare(scheme.size(), 3, "://") != 0) {
        return false;
    }
    return std::equal(scheme.begin(), scheme.end(), url.begin(),
                      [](char a, char b) { return g_ascii_tolower(a) == g_ascii_tolower(b); });
}

// The URL without its fragment.
std::string documentPart(const std::string& url) {
    return url.substr(0, url.find('#'));
}

// An asset name (a relative path, percent escapes decoded) when it cannot climb out of the
// asset folders; "" otherwise.
std::string confinedName(const std::string& escapedPath) {
    char* decoded = g_uri_unescape_string(escapedPath.c_str(), "/");
    if (decoded == nullptr) {
        return "";
    }
    std::string name = decoded;
    g_free(decoded);
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) {
        return "";
    }
    size_t start = 0;
    for (;;) {
        const size_t slash = name.find('/', start);
        const std::string segment = name.substr(start, slash - start);
        if (segment.empty() || segment == "." || segment == "..") {
            return "";
        }
        if (slash == std::string::npos) {
            return name;
        }
        start = slash + 1;
    }
}

// The path a file or folder really has (every link followed); "" when there is none.
std::string realPath(const std::string& path) {
    if (path.empty()) {
        return "";
    }
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return "";
    }
    std::string result = resolved;
    free(resolved);
    return result;
}

// `path` lies below `folder`, or is it, both real paths.
bool isWithin(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) {
        return false;
    }
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

// The asset folders in the order the engine searches them, each as it is named.
std::vector<std::string> assetFolders() {
    const engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string root = files->getResourceRoot();
    std::vector<std::string> folders;
    for (const std::string& searchPath : files->getSearchPaths()) {
        const std::string folder =
            !searchPath.empty() && searchPath.front() == '/' ? searchPath : root + searchPath;
        folders.push_back(folder.empty() || folder.back() == '/' ? folder : folder + "/");
    }
    folders.push_back(root);
    return folders;
}

// The file an asset name stands for, judged by the path it really has: inside one of the
// asset folders, and never in the writable folder (the store's database, what was downloaded:
// no page loads from there) or the key store, wherever a link would lead.
std::string findAsset(const std::string& escapedPath) {
    const std::string name = confinedName(escapedPath);
    if (name.empty()) {
        return "";
    }
    const std::string writable = realPath(engine::FileUtils::getInstance()->getWritablePath());
    const std::string keyStore = realPath(kits::KeyStore::getInstance()->getDirectory());
    auto isPrivate = [&](const std::string& path) {
        return isWithin(path, writable) || isWithin(path, keyStore);
    };
    for (const std::string& folder : assetFolders()) {
        const std::string realFolder = realPath(folder);
        if (realFolder.empty() || isPrivate(realFolder)) {
            continue;
        }
        const std::string file = realPath(folder + name);
        std::error_code error;
        if (file.empty() || !isWithin(file, realFolder) || isPrivate(file) ||
            !std::filesystem::is_regular_file(file, error)) {
            continue;
        }
        return file;
    }
    return "";
}

std::string mimeTypeOf(const std::string& path) {
    gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, nullptr);
    gchar* mime = type != nullptr ? g_content_type_get_mime_type(type) : nullptr;
    std::string result = mime != nullptr ? mime : "application/octet-stream";
    g_free(mime);
    g_free(type);
    return result;
}

bool readFile(const std::string& path, std::string& contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream out;
    out << in.rdbuf();
    contents = out.str();
    return true;
}

// Serves "wumble-asset:///<name>" from the asset folders.
void serveAsset(WebKitURISchemeRequest* request, gpointer) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::string escaped = path != nullptr ? path : "";
    while (!escaped.empty() && escaped.front() == '/') {
        escaped.erase(0, 1);
    }
    const std::string file = findAsset(escaped);
    std::string contents;
    if (file.empty() || !readFile(file, contents)) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such asset");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GBytes* bytes = g_bytes_new(contents.data(), contents.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(contents.size()),
                                     mimeTypeOf(file).c_str());
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// One context for every web view: the asset scheme and the web process extension are set
// before its first web process starts. Never released: web views may live until exit.
WebKitWebContext* sharedContext() {
    static WebKitWebContext* context = [] {
        WebKitWebContext* made = webkit_web_context_new();
        webkit_web_context_set_web_extensions_directory(made, WUMBLE_WEBKIT_EXTENSION_DIR);
        webkit_web_context_set_web_extensions_initialization_user_data(
            made, g_variant_new_string(kAssetScheme));
        webkit_web_context_register_uri_scheme(made, kAssetScheme, serveAsset, nullptr, nullptr);
        // only local pages (the app's own) may load from it
        webkit_security_manager_register_uri_scheme_as_local(
            webkit_web_context_get_security_manager(made), kAssetScheme);
        webkit_web_context_set_cache_model(made, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        return made;
    }();
    return context;
}

// An asynchronous answer for a backend that may be gone when it arrives: the cancellable
// tells, and the answer then touches nothing but itself.
template <typename Callback>
struct Pending {
    Callback callback;
};

}  // namespace

struct WebKitWebViewBackend::Impl {
    Client* client = nullptr;
    Options options;
    GtkWidget* window = nullptr;  // our own offscreen window, when no container was given
    GtkWidget* container = nullptr;
    GtkWidget* view = nullptr;
    GCancellable* cancellable = nullptr;
    engine::Rect frame;
    engine::Rect pixels;
    // an asset page we are putting in place ourselves: its navigation is not the page's
    std::string substituting;
    bool failed = false;
    // an asset page to put in place once the failed load of it has ended
    std::string pendingAsset;
    guint idleSource = 0;
    // the scheme of the page's calls, and the key of the main frame's document: only a
    // call carrying it comes from the page itself
    std::string interfaceScheme;
    std::string documentKey;

    engine::Rect toContainer(const engine::Rect& rect) const;
    void placeView();
    bool loadAsset(const std::string& url);
    gboolean decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    gboolean loadFailed(const std::string& url, GError* error);
    // A call of the page without its key ("" when it has none or not the key).
    std::string pageCall(const std::string& url) const;
    void loadChanged(WebKitLoadEvent event);
};

engine::Rect WebKitWebViewBackend::Impl::toContainer(const engine::Rect& rect) const {
    if (options.toContainer) {
        return options.toContainer(rect);
    }
    const engine::GLView* glView = engine::Director::getInstance()->getOpenGLView();
    if (glView == nullptr) {
        // no view: the scene's space is the container's, flipped
        const int height = container != nullptr ? gtk_widget_get_allocated_height(container) : 0;
        return {rect.origin.x, static_cast<float>(height) - rect.getMaxY(), rect.size.width,
                rect.size.height};
    }
    const engine::Size frameSize = glView->getFrameSize();
    const engine::Size design = glView->getDesignResolutionSize();
    const float sx = glView->getScaleX();
    const float sy = glView->getScaleY();
    // the inverse of the view's frame-to-design mapping, about the common centre
    const float left = (rect.getMinX() - design.width / 2) * sx + frameSize.width / 2;
    const float top = frameSize.height / 2 - (rect.getMaxY() - design.height / 2) * sy;
    return {left, top, rect.size.width * sx, rect.size.height * sy};
}

void WebKitWebViewBackend::Impl::placeView() {
    pixels = toContainer(frame);
    const int x = static_cast<int>(std::lround(pixels.origin.x));
    const int y = static_cast<int>(std::lround(pixels.origin.y));
    const int width = std::max(1, static_cast<int>(std::lround(pixels.size.width)));
    const int height = std::max(1, static_cast<int>(std::lround(pixels.size.height)));
    gtk_fixed_move(GTK_FIXED(container), view, x, y);
    gtk_widget_set_size_request(view, width, height);
}

bool WebKitWebViewBackend::Impl::loadAsset(const std::string& url) {
    const std::string file = assetFile(url);
    std::string contents;
    if (file.empty() || !readFile(file, contents)) {
        return false;
    }
    substituting = url;
    failed = false;
    GBytes* bytes = g_bytes_new(contents.data(), contents.size());
    webkit_web_view_load_bytes(WEBKIT_WEB_VIEW(view), bytes, mimeTypeOf(file).c_str(), "UTF-8",
                               url.c_str());
    g_bytes_unref(bytes);
    return true;
}

gboolean WebKitWebViewBackend::Impl::decidePolicy(WebKitPolicyDecision* decision,
                                                  WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        return FALSE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    const std::string url = uri != nullptr ? uri : "";

    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !substituting.empty() &&
        isAssetUrl(url) && documentPart(url) == documentPart(substituting)) {
        // the load of an asset page we started ourselves
        substituting.clear();
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    if (hasScheme(url, interfaceScheme)) {
        // never loaded; a frame inside the page has no key and gets nothing
        webkit_policy_decision_ignore(decision);
        const std::string call = pageCall(url);
        if (call.empty()) {
            engine::log(engine::LogPriority::Error, kLogTag,
                        "---------> a call without the page's key was refused");
        } else if (client != nullptr) {
            client->shouldStartLoading(call);
        }
        return TRUE;
    }
    // the client's callback may run long and start other loads: the decision stays ours
    g_object_ref(decision);
    const bool goes = client == nullptr || client->shouldStartLoading(url);
    if (!goes) {
        webkit_policy_decision_ignore(decision);
        g_object_unref(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // one page, as on the phone: a new window opens in this view
        webkit_policy_decision_ignore(decision);
        g_object_unref(decision);
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
        return TRUE;
    }
    // An asset page the main frame goes to fails to load from a folder no desktop has and
    // is then put in place under its address (loadFailed); a frame inside a page gets
    // it through the web process extension. WebKit does not tell the two apart here.
    webkit_policy_decision_use(decision);
    g_object_unref(decision);
    return TRUE;
}

std::string WebKitWebViewBackend::Impl::pageCall(const std::string& url) const {
    // "<scheme>://<key>;<calls>", as the page's bridge helper writes it
    const size_t start = interfaceScheme.size() + 3;
    if (documentKey.empty() || url.compare(start, documentKey.size(), documentKey) != 0 ||
        url.size() <= start + documentKey.size() || url[start + documentKey.size()] != ';') {
        return "";
    }
    return url.substr(0, start) + url.substr(start + documentKey.size() + 1);
}

gboolean WebKitWebViewBackend::Impl::loadFailed(const std::string& url, GError* error) {
    failed = true;
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
        // a load the page or we ourselves replaced is no failure of the page
        return FALSE;
    }
    if (isAssetUrl(url)) {
        if (assetFile(url).empty()) {
            engine::log(engine::LogPriority::Error, kLogTag, "---------> no asset page for " + url);
        } else {
            // after this load has finished failing
            pendingAsset = url;
            if (idleSource == 0) {
                idleSource = g_idle_add(
                    +[](gpointer data) -> gboolean {
                        auto* self = static_cast<Impl*>(data);
                        self->idleSource = 0;
                        const std::string next = std::move(self->pendingAsset);
                        self->pendingAsset.clear();
                        if (!next.empty()) {
                            self->loadAsset(next);
                        }
                        return G_SOURCE_REMOVE;
                    },
                    this);
            }
        }
        // no error page in between
        return TRUE;
    }
    engine::log(engine::LogPriority::Error, kLogTag,
                "---------> the page did not load: " + url + ": " + error->message);
    return FALSE;
}

void WebKitWebViewBackend::Impl::loadChanged(WebKitLoadEvent event) {
    if (event == WEBKIT_LOAD_STARTED) {
        failed = false;
        return;
    }
    if (event != WEBKIT_LOAD_FINISHED) {
        return;
    }
    if (failed || client == nullptr) {
        return;
    }
    const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view));
    client->didFinishLoading(uri != nullptr ? uri : "");
}

bool WebKitWebViewBackend::startGtk() {
    static const bool started = gtk_init_check(nullptr, nullptr);
    return started;
}

std::unique_ptr<WebKitWebViewBackend> WebKitWebViewBackend::create() {
    return create(Options());
}

std::unique_ptr<WebKitWebViewBackend> WebKitWebViewBackend::create(Options options) {
    if (!startGtk()) {
        engine::log(engine::LogPriority::Error, kLogTag,
                    "---------> no display: the web view cannot start");
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->options = std::move(options);
    impl->container = impl->options.container;
    if (impl->container == nullptr) {
        engine::Size size(1280, 720);
        if (const engine::GLView* glView = engine::Director::getInstance()->getOpenGLView()) {
            size = glView->getFrameSize();
        }
        impl->window = gtk_offscreen_window_new();
        gtk_window_set_default_size(GTK_WINDOW(impl->window), static_cast<int>(size.width),
                                    static_cast<int>(size.height));
        impl->container = gtk_fixed_new();
        gtk_widget_set_size_request(impl->container, static_cast<int>(size.width),
                                    static_cast<int>(size.height));
        gtk_container_add(GTK_CONTAINER(impl->window), impl->container);
    }
    impl->cancellable = g_cancellable_new();
    impl->view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", sharedContext(), nullptr));
    g_object_ref_sink(impl->view);
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(impl->view));
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    gtk_fixed_put(GTK_FIXED(impl->container), impl->view, 0, 0);

    Impl* raw = impl.get();
    g_signal_connect(impl->view, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer data) -> gboolean {
                         return static_cast<Impl*>(data)->decidePolicy(decision, type);
                     }),
                     raw);
    g_signal_connect(impl->view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                         static_cast<Impl*>(data)->loadChanged(event);
                     }),
                     raw);
    g_signal_connect(impl->view, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                    gpointer data) -> gboolean {
                         return static_cast<Impl*>(data)->loadFailed(uri != nullptr ? uri : "",
                                                                     error);
                     }),
                     raw);
    g_signal_connect(
        impl->view, "user-message-received",
        G_CALLBACK(+[](WebKitWebView*, WebKitUserMessage* message, gpointer data) -> gboolean {
            if (g_strcmp0(webkit_user_message_get_name(message), kKeyMessage) != 0) {
                return FALSE;
            }
            GVariant* key = webkit_user_message_get_parameters(message);
            auto* self = static_cast<Impl*>(data);
            self->documentKey.clear();
            if (key != nullptr && g_variant_is_of_type(key, G_VARIANT_TYPE_STRING)) {
                self->documentKey = g_variant_get_string(key, nullptr);
            }
            return TRUE;
        }),
        raw);
    g_signal_connect(impl->view, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer) {
                         engine::log(engine::LogPriority::Error, kLogTag,
                                     "---------> the web view's page process ended");
                     }),
                     nullptr);
    if (impl->window != nullptr) {
        gtk_widget_show_all(impl->window);
    } else {
        gtk_widget_show(impl->view);
    }
    auto backend = std::unique_ptr<WebKitWebViewBackend>(new WebKitWebViewBackend(std::move(impl)));
    return backend;
}

WebKitWebViewBackend::WebKitWebViewBackend(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

WebKitWebViewBackend::~WebKitWebViewBackend() {
    if (m_impl->idleSource != 0) {
        g_source_remove(m_impl->idleSource);
    }
    g_cancellable_cancel(m_impl->cancellable);
    g_object_unref(m_impl->cancellable);
    g_signal_handlers_disconnect_by_data(m_impl->view, m_impl.get());
    webkit_web_view_stop_loading(WEBKIT_WEB_VIEW(m_impl->view));
    if (m_impl->window != nullptr) {
        gtk_widget_destroy(m_impl->window);
    } else {
        gtk_container_remove(GTK_CONTAINER(m_impl->container), m_impl->view);
    }
    g_object_unref(m_impl->view);
}

void WebKitWebViewBackend::runPendingEvents() {
    // bounded, so that a busy page cannot hold the engine's frame
    for (int turn = 0; turn < 1000 && g_main_context_pending(nullptr); ++turn) {
        g_main_context_iteration(nullptr, FALSE);
    }
}

bool WebKitWebViewBackend::runUntil(const std::function<bool()>& done, double timeoutSeconds,
                                    const std::function<void()>& eachTurn) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(timeoutSeconds));
    // wakes the loop when nothing else does, so that eachTurn and the deadline are seen
    const guint ticker = g_timeout_add(
        10, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool reached = false;
    for (;;) {
        if (done()) {
            reached = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        g_main_context_iteration(nullptr, TRUE);
        runPendingEvents();
        if (eachTurn) {
            eachTurn();
        }
    }
    g_source_remove(ticker);
    return reached;
}

std::string WebKitWebViewBackend::assetFile(const std::string& url) {
    if (!isAssetUrl(url)) {
        return "";
    }
    const size_t start = sizeof kAssetRoot - 1;
    const size_t end = url.find_first_of("?#", start);
    return findAsset(url.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

void WebKitWebViewBackend::setClient(Client* client) {
    m_impl->client = client;
}

void WebKitWebViewBackend::loadURL(const std::string& url) {
    if (isAssetUrl(url) && m_impl->loadAsset(url)) {
        return;
    }
    // also an asset page that is missing: it fails like any other
    m_impl->failed = false;
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(m_impl->view), url.c_str());
}

void WebKitWebViewBackend::evaluateJS(const std::string& script) {
    evaluateJS(script, [](bool ok, const std::string& text) {
        if (!ok) {
            // the message only: the script may carry the user's token
            engine::log(engine::LogPriority::Error, kLogTag,
                        "---------> a script in the web view failed: " + text);
        }
    });
}

void WebKitWebViewBackend::evaluateJS(const std::string& script, ScriptResult result) {
    auto* pending = new Pending<ScriptResult>{std::move(result)};
    webkit_web_view_evaluate_javascript(
        WEBKIT_WEB_VIEW(m_impl->view), script.c_str(), static_cast<gssize>(script.size()), nullptr,
        nullptr, m_impl->cancellable,
        +[](GObject* source, GAsyncResult* asyncResult, gpointer data) {
            std::unique_ptr<Pending<ScriptResult>> answer(
                static_cast<Pending<ScriptResult>*>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source),
                                                                         asyncResult, &error);
            if (error != nullptr) {
                const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
                const std::string message = error->message;
                g_error_free(error);
                if (!cancelled && answer->callback) {
                    answer->callback(false, message);
                }
                return;
            }
            char* text = jsc_value_to_string(value);
            const std::string spelled = text != nullptr ? text : "";
            g_free(text);
            g_object_unref(value);
            if (answer->callback) {
                answer->callback(true, spelled);
            }
        },
        pending);
}

void WebKitWebViewBackend::setInterfaceScheme(const std::string& scheme) {
    m_impl->interfaceScheme = scheme;
}

void WebKitWebViewBackend::setBounces(bool) {
    // a desktop page does not bounce at its edges
}

void WebKitWebViewBackend::setOpacity(float opacity) {
    gtk_widget_set_opacity(m_impl->view, static_cast<double>(opacity));
}

void WebKitWebViewBackend::setFrame(const engine::Rect& frame) {
    m_impl->frame = frame;
    m_impl->placeView();
}

void WebKitWebViewBackend::setVisible(bool visible) {
    gtk_widget_set_visible(m_impl->view, visible);
}

std::string WebKitWebViewBackend::shownPageUrl() const {
    // the main frame's address: a frame that a page opens inside itself never changes it
    return currentURL();
}

void WebKitWebViewBackend::writeSnapshot(const std::string& pngPath,
                                         std::function<void(bool written)> done) {
    struct Request {
        std::string path;
        std::function<void(bool)> done;
    };
    auto* request = new Request{pngPath, std::move(done)};
    webkit_web_view_get_snapshot(
        WEBKIT_WEB_VIEW(m_impl->view), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
        m_impl->cancellable,
        +[](GObject* source, GAsyncResult* asyncResult, gpointer data) {
            std::unique_ptr<Request> taken(static_cast<Request*>(data));
            GError* error = nullptr;
            cairo_surface_t* surface =
                webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), asyncResult, &error);
            if (error != nullptr) {
                const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
                engine::log(
                    engine::LogPriority::Error, kLogTag,
                    std::string("---------> no snapshot of the web view: ") + error->message);
                g_error_free(error);
                if (!cancelled && taken->done) {
                    taken->done(false);
                }
                return;
            }
            const bool written =
                cairo_surface_write_to_png(surface, taken->path.c_str()) == CAIRO_STATUS_SUCCESS;
            cairo_surface_destroy(surface);
            if (taken->done) {
                taken->done(written);
            }
        },
        request);
}

std::string WebKitWebViewBackend::currentURL() const {
    const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(m_impl->view));
    return uri != nullptr ? uri : "";
}

engine::Rect WebKitWebViewBackend::frameInContainer() const {
    return m_impl->pixels;
}

GtkWidget* WebKitWebViewBackend::widget() const {
    return m_impl->view;
}

}  // namespace desktop
