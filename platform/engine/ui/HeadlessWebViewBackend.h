// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/WebViewBackend.h"

namespace engine {

// Shows nothing and runs no script: it records what it was asked to do, in order, and lets
// its owner (a test, the desktop program) report what the page did.
class HeadlessWebViewBackend : public WebViewBackend {
public:
    void setClient(Client* client) override { m_client = client; }
    void loadURL(const std::string& url) override;
    void evaluateJS(const std::string& script) override;
    void setBounces(bool bounces) override { m_bounces = bounces; }
    void setOpacity(float opacity) override { m_opacity = opacity; }
    void setFrame(const Rect& frame) override { m_frame = frame; }
    void setVisible(bool visible) override { m_visible = visible; }

    // The page has finished loading `url`; with no URL, the page shown.
    void finishLoading();
    void finishLoading(const std::string& url);
    // The page navigates to `url` (a link, a script). Answers whether it loads: the client
    // may keep the page where it is, as it does for a URL of the interface scheme.
    bool navigate(const std::string& url);

    // Every URL loaded, by the web view or by navigation, in order.
    const std::vector<std::string>& loadedUrls() const { return m_loadedUrls; }
    const std::string& currentUrl() const { return m_currentUrl; }
    // Every script evaluated, in order.
    const std::vector<std::string>& evaluatedScripts() const { return m_scripts; }
    void clearEvaluatedScripts() { m_scripts.clear(); }

    bool bounces() const { return m_bounces; }
    float opacity() const { return m_opacity; }
    const Rect& frame() const { return m_frame; }
    bool visible() const { return m_visible; }

private:
    Client* m_client = nullptr;
    std::vector<std::string> m_loadedUrls;
    std::vector<std::string> m_scripts;
    std::string m_currentUrl;
    bool m_bounces = true;
    float m_opacity = 1;
    Rect m_frame;
    bool m_visible = false;
};

}  // namespace engine
