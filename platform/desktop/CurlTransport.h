// Any thread. Every request runs on a thread of the transport's own; its handler runs there.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace desktop {

// HTTP for the desktop host, over libcurl. The service token travels in the
// "Authorization: Bearer <token>" header when it is not empty.
class CurlTransport {
public:
    struct Options {
        long connectTimeoutSeconds = 10;
        long totalTimeoutSeconds = 60;
        long downloadTimeoutSeconds = 600;
        // requests beyond this many wait for a free thread
        int maxParallelRequests = 8;
        // a longer answer body counts as no answer
        std::size_t maxAnswerBytes = 16 * 1024 * 1024;
        // certificates to trust instead of the system's; empty: the system's
        std::string caBundlePath;
    };

    // `answered` is true whenever the server sent an answer, whatever its status;
    // false with `error` set when it did not (refused, timed out, cut off, bad certificate).
    struct Response {
        bool answered = false;
        long status = 0;
        std::string body;
        std::string error;
    };
    using ResponseHandler = std::function<void(const Response&)>;

    // `complete` true once the file stands whole at the local path; otherwise no file
    // is left there and `error` says why.
    using DownloadHandler = std::function<void(bool complete, const std::string& error)>;

    CurlTransport();
    explicit CurlTransport(Options options);
    ~CurlTransport();  // waits for every request handed to it; no handler may call it

    void get(const std::string& url, const std::string& token, ResponseHandler handler);
    void post(const std::string& url, const std::string& formBody, const std::string& token,
              ResponseHandler handler);
    void download(const std::string& url, const std::string& localPath, DownloadHandler handler);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace desktop
