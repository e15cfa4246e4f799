// Any thread. Handlers run on the transport's own threads.
#pragma once

#include <memory>

#include "desktop/CurlTransport.h"
#include "host/DesktopHost.h"
#include "host/HttpTransport.h"

namespace desktop {

// The desktop host's network: libcurl, through CurlTransport.
class DesktopHostTransport : public host::HttpTransport {
public:
    DesktopHostTransport();
    explicit DesktopHostTransport(CurlTransport::Options options);
    ~DesktopHostTransport() override;  // waits for the requests still running

    void get(const std::string& url, const std::string& token, ResponseHandler handler) override;
    void post(const std::string& url, const std::string& formBody, const std::string& token,
              ResponseHandler handler) override;
    void download(const std::string& url, const std::string& localPath,
                  DownloadHandler handler) override;

private:
    CurlTransport m_curl;
};

// A desktop host on libcurl, ready for host::installHost.
std::shared_ptr<host::DesktopHost> makeDesktopHost();

}  // namespace desktop
