/*
 * Stands in for a real page by recording URLs and scripts in call order, and passes page events to
 * the client if one is set.
 */
#include "engine/ui/HeadlessWebViewBackend.h"

namespace engine {

void HeadlessWebViewBackend::loadURL(const std::string& url) {
    m_loadedUrls.push_back(url);
    m_currentUrl = url;
}

void HeadlessWebViewBackend::evaluateJS(const std::string& script) {
    m_scripts.push_back(script);
}

void HeadlessWebViewBackend::finishLoading() {
    finishLoading(m_currentUrl);
}

void HeadlessWebViewBackend::finishLoading(const std::string& url) {
    if (m_client != nullptr) {
        m_client->didFinishLoading(url);
    }
}

// The client is asked first, so a refused URL leaves no trace in the records.
bool HeadlessWebViewBackend::navigate(const std::string& url) {
    if (m_client != nullptr && !m_client->shouldStartLoading(url)) {
        return false;
    }
    loadURL(url);
    return true;
}

}  // namespace engine
