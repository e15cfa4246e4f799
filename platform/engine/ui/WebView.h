// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/nodes/Node.h"
#include "engine/ui/WebViewBackend.h"

namespace engine {

// A web page on the node's rectangle. A navigation to a URL of the JavaScript interface
// scheme never loads: it reaches the scheme callback instead, which is how a page calls the
// native side.
class WebView : public Node, private WebViewBackend::Client {
public:
    using Callback = std::function<void(WebView* sender, const std::string& url)>;
    using BackendFactory = std::function<std::unique_ptr<WebViewBackend>()>;

    static WebView* create();
    ~WebView() override;

    bool init() override;

    void loadURL(const std::string& url);
    // The page shown or loading: the last URL loaded or navigated to, "" before any.
    // The page shown: the backend's main frame when it can tell (a frame inside a page is not
    // the page), else the last navigation allowed.
    std::string getCurrentURL() const;

    // The scheme without "://", compared without regard to case; "" routes nothing.
    void setJavascriptInterfaceScheme(const std::string& scheme);
    const std::string& getJavascriptInterfaceScheme() const { return m_scheme; }

    void setBounces(bool bounces);
    bool getBounces() const { return m_bounces; }

    // Each finished page; replaces the callback set before.
    void setOnDidFinishLoading(Callback callback);
    // Each navigation to a URL of the interface scheme, with that URL.
    void setOnJSCallback(Callback callback);

    void evaluateJS(const std::string& script);

    // Clamped to 0..1.
    void setOpacity(float opacity);
    float getOpacity() const { return m_opacity; }

    WebViewBackend* getBackend() const { return m_backend.get(); }

    // What web views created from now on are shown with; an empty factory restores the
    // headless backend.
    static void setBackendFactory(BackendFactory factory);

    void setContentSize(const Size& size) override;
    void onEnter() override;
    void onExit() override;

protected:
    WebView() = default;

private:
    bool shouldStartLoading(const std::string& url) override;
    void didFinishLoading(const std::string& url) override;
    bool isInterfaceScheme(const std::string& url) const;
    void updateFrame();

    std::unique_ptr<WebViewBackend> m_backend;
    Callback m_onDidFinishLoading;
    Callback m_onJSCallback;
    std::string m_currentUrl;
    std::string m_scheme;
    bool m_bounces = true;
    float m_opacity = 1;
};

}  // namespace engine
