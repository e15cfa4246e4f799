// Any thread. Handlers run on a thread of the transport's own.
#pragma once

#include <functional>
#include <string>

namespace host {

// The network under the desktop host; the desktop backends provide one.
class HttpTransport {
public:
    struct Response {
        bool answered = false;  // the server sent an answer, whatever its status
        long status = 0;
        std::string body;
        std::string error;  // why there is no answer
    };
    using ResponseHandler = std::function<void(const Response&)>;
    // complete: the file stands whole at the local path; else none is there and `error` says why
    using DownloadHandler = std::function<void(bool complete, const std::string& error)>;

    virtual ~HttpTransport() = default;
    virtual void get(const std::string& url, const std::string& token, ResponseHandler handler) = 0;
    virtual void post(const std::string& url, const std::string& formBody, const std::string& token,
                      ResponseHandler handler) = 0;
    virtual void download(const std::string& url, const std::string& localPath,
                          DownloadHandler handler) = 0;
};

}  // namespace host
