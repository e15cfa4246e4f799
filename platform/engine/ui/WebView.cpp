/*
 * Ties a scene node to a browser backend that it owns. Calls on the view are passed to the
 * backend, which reports navigations and finished pages back through the client interface.
 * Settings are also kept here, so the getters answer without asking the backend. The backend is
 * visible only between onEnter and onExit.
 */
#include "engine/ui/WebView.h"

#include <algorithm>
#include <cctype>

#include "engine/ui/HeadlessWebViewBackend.h"

namespace engine {

namespace {

WebView::BackendFactory& backendFactory() {
    static WebView::BackendFactory factory;
    return factory;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts keep negative char values away from tolower, where they are undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

WebView* WebView::create() {
    auto* view = new WebView();
    return finishCreate(view, view->init());
}

WebView::~WebView() {
    // Detached first, so that the backend cannot report to a view that is being destroyed.
    if (m_backend) {
        m_backend->setClient(nullptr);
    }
}

bool WebView::init() {
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint({0.5f, 0.5f});
    const BackendFactory& factory = backendFactory();
    m_backend = factory ? factory() : nullptr;
    // Covers both an unset factory and one that returned null, so m_backend is set whenever init
    // succeeds.
    if (!m_backend) {
        m_backend = std::make_unique<HeadlessWebViewBackend>();
    }
    m_backend->setClient(this);
    m_backend->setBounces(m_bounces);
    m_backend->setOpacity(m_opacity);
    m_backend->setVisible(false);
    return true;
}

void WebView::setBackendFactory(BackendFactory factory) {
    backendFactory() = std::move(factory);
}

void WebView::loadURL(const std::string& url) {
    m_currentUrl = url;
    m_backend->loadURL(url);
}

void WebView::setJavascriptInterfaceScheme(const std::string& scheme) {
    m_scheme = scheme;
    m_backend->setInterfaceScheme(scheme);
}

void WebView::setBounces(bool bounces) {
    m_bounces = bounces;
    m_backend->setBounces(bounces);
}

void WebView::setOnDidFinishLoading(Callback callback) {
    m_onDidFinishLoading = std::move(callback);
}

void WebView::setOnJSCallback(Callback callback) {
    m_onJSCallback = std::move(callback);
}

void WebView::evaluateJS(const std::string& script) {
    m_backend->evaluateJS(script);
}

void WebView::setOpacity(float opacity) {
    m_opacity = std::clamp(opacity, 0.0f, 1.0f);
    m_backend->setOpacity(m_opacity);
}

void WebView::setContentSize(const Size& size) {
    Node::setContentSize(size);
    updateFrame();
}

void WebView::onEnter() {
    Node::onEnter();
    // The frame is set before the page is made visible, so it does not first appear at an old
    // rectangle.
    updateFrame();
    m_backend->setVisible(true);
}

void WebView::onExit() {
    m_backend->setVisible(false);
    Node::onExit();
}

void WebView::updateFrame() {
    // A size can be set before init has made the backend; onEnter sends the frame later.
    if (m_backend) {
        m_backend->setFrame(getWorldBoundingBox());
    }
}

std::string WebView::getCurrentURL() const {
    if (m_backend) {
        std::string shown = m_backend->shownPageUrl();
        if (!shown.empty()) {
            return shown;
        }
    }
    return m_currentUrl;
}

bool WebView::isInterfaceScheme(const std::string& url) const {
    const size_t end = url.find("://");
    return !m_scheme.empty() && end != std::string::npos &&
           equalsIgnoringCase(url.substr(0, end), m_scheme);
}

bool WebView::shouldStartLoading(const std::string& url) {
    if (!isInterfaceScheme(url)) {
        // Only an allowed navigation becomes the current URL; an interface call leaves it as it
        // was.
        m_currentUrl = url;
        return true;
    }
    if (m_onJSCallback) {
        // the callback may let go of this view (leaving its scene)
        retain();
        // The copy keeps the running function alive if the callback sets a new one on this view.
        Callback callback = m_onJSCallback;
        callback(this, url);
        release();
    }
    return false;
}

void WebView::didFinishLoading(const std::string& url) {
    if (m_onDidFinishLoading) {
        retain();
        Callback callback = m_onDidFinishLoading;
        callback(this, url);
        release();
    }
}

}  // namespace engine
