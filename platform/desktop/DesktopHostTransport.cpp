/*
 * Puts CurlTransport behind the host::HttpTransport interface. A get or post goes straight to
 * m_curl with the caller's handler wrapped, and the wrapper turns curl's answer into the host's
 * type before passing it on. A download handler is moved through unwrapped. makeDesktopHost gives
 * a new DesktopHost a transport with default options.
 */
#include "desktop/DesktopHostTransport.h"

#include <utility>

namespace desktop {

namespace {

host::HttpTransport::Response toHost(const CurlTransport::Response& response) {
    host::HttpTransport::Response converted;
    converted.answered = response.answered;
    converted.status = response.status;
    converted.body = response.body;
    converted.error = response.error;
    return converted;
}

}  // namespace

DesktopHostTransport::DesktopHostTransport() = default;

DesktopHostTransport::DesktopHostTransport(CurlTransport::Options options)
    : m_curl(std::move(options)) {}

DesktopHostTransport::~DesktopHostTransport() = default;

void DesktopHostTransport::get(const std::string& url, const std::string& token,
                               ResponseHandler handler) {
    // The wrapper owns the caller's handler and holds nothing of this object, so it needs only
    // itself when the answer comes.
    m_curl.get(url, token, [handler = std::move(handler)](const CurlTransport::Response& r) {
        handler(toHost(r));
    });
}

void DesktopHostTransport::post(const std::string& url, const std::string& formBody,
                                const std::string& token, ResponseHandler handler) {
    m_curl.post(
        url, formBody, token,
        [handler = std::move(handler)](const CurlTransport::Response& r) { handler(toHost(r)); });
}

void DesktopHostTransport::download(const std::string& url, const std::string& localPath,
                                    DownloadHandler handler) {
    m_curl.download(url, localPath, std::move(handler));
}

std::shared_ptr<host::DesktopHost> makeDesktopHost() {
    return std::make_shared<host::DesktopHost>(std::make_shared<DesktopHostTransport>());
}

}  // namespace desktop
