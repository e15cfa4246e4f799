/*
 * Passes requests on to an inner transport and looks at the answers on their way back. get and
 * post wrap the caller's handler through watched, download in a lambda of its own; a failure goes
 * to note before the caller's handler runs. note keeps the first problem until takeProblem
 * collects it, and prints problems as the two switches allow.
 */
#include "ReportingTransport.h"

#include <utility>

#include "Console.h"

namespace {

// The URL without its query: a query may carry what is nobody's business.
std::string shown(const std::string& url) {
    // Without a '?', find gives npos and the whole URL is kept: "/list?id=3" becomes "/list", and
    // "/list" stays as it is.
    return url.substr(0, url.find('?'));
}

}  // namespace

ReportingTransport::ReportingTransport(std::shared_ptr<host::HttpTransport> inner)
    : m_inner(std::move(inner)) {}

ReportingTransport::~ReportingTransport() {
    m_inner.reset();
}

void ReportingTransport::get(const std::string& url, const std::string& token,
                             ResponseHandler handler) {
    m_inner->get(url, token, watched(url, std::move(handler)));
}

void ReportingTransport::post(const std::string& url, const std::string& formBody,
                              const std::string& token, ResponseHandler handler) {
    m_inner->post(url, formBody, token, watched(url, std::move(handler)));
}

void ReportingTransport::download(const std::string& url, const std::string& localPath,
                                  DownloadHandler handler) {
    m_inner->download(
        url, localPath,
        [this, url, handler = std::move(handler)](bool complete, const std::string& error) {
            if (!complete) {
                note("the download of " + shown(url) + " failed: " + error, false);
            }
            handler(complete, error);
        });
}

ReportingTransport::ResponseHandler ReportingTransport::watched(const std::string& url,
                                                                ResponseHandler handler) {
    // An answer from 200 to 299 passes unremarked, so 204 is silent while 304 and 404 are noted.
    // The caller's handler gets the response in every case.
    return [this, url, handler = std::move(handler)](const Response& response) {
        if (!response.answered) {
            note("the service cannot be reached (" + shown(url) + "): " + response.error, true);
        } else if (response.status < 200 || response.status >= 300) {
            note("the service answered HTTP status " + std::to_string(response.status) + " to " +
                     shown(url),
                 false);
        }
        handler(response);
    };
}

void ReportingTransport::note(const std::string& problem, bool unreachable) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_problem) {
            m_problem = problem;  // what follows a first failure is mostly its echo
        }
    }
    // Printing happens outside the lock. With the network switched off an unreachable service is
    // kept but not printed, while an error status is still printed.
    if (m_reporting && (!unreachable || m_networkOn)) {
        say(problem);
    }
}

std::optional<std::string> ReportingTransport::takeProblem() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_problem, std::nullopt);
}
