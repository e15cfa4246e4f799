// Main thread only: the backend is called, and reports to its client, on the main thread.
#pragma once

#include <string>

#include "engine/core/Geometry.h"

namespace engine {

// What shows a web view's pages and runs their scripts. A web view owns one; a real browser
// and the headless stand-in plug in behind the same calls.
class WebViewBackend {
public:
    // Told by the backend of what its page does.
    class Client {
    public:
        virtual ~Client() = default;
        // The page or a frame inside it is about to go to `url`; false keeps it where it is.
        // A browser may not tell which of them navigates; a URL of the interface scheme
        // comes only from the page.
        virtual bool shouldStartLoading(const std::string& url) = 0;
        virtual void didFinishLoading(const std::string& url) = 0;
    };

    virtual ~WebViewBackend() = default;

    // Null detaches the client; nothing is reported then.
    virtual void setClient(Client* client) = 0;
    virtual void loadURL(const std::string& url) = 0;
    virtual void evaluateJS(const std::string& script) = 0;
    virtual void setBounces(bool bounces) = 0;
    // 0 (transparent) to 1
    virtual void setOpacity(float opacity) = 0;
    // The web view's rectangle in the scene's space.
    virtual void setFrame(const Rect& frame) = 0;
    virtual void setVisible(bool visible) = 0;
    // The scheme (without "://") whose navigations are calls of the page to its client. A
    // backend that shows frames inside a page takes them only from the page itself.
    virtual void setInterfaceScheme(const std::string&) {}
    // The address of the page the view shows, its main frame's; empty when the backend
    // cannot tell, and the web view then goes by the last navigation it allowed.
    virtual std::string shownPageUrl() const { return std::string(); }
};

}  // namespace engine
