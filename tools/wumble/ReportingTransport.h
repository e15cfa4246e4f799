// Any thread: the transport calls its handlers on threads of its own.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/HttpTransport.h"

// The desktop host's network, saying in one line of the program's own when the service
// answers with an error status or cannot be reached. The app itself stays silent then, or
// takes an error page for an answer that is not JSON.
class ReportingTransport : public host::HttpTransport {
public:
    explicit ReportingTransport(std::shared_ptr<host::HttpTransport> inner);
    ~ReportingTransport() override;  // lets the inner transport go first: its handlers use this

    void get(const std::string& url, const std::string& token, ResponseHandler handler) override;
    void post(const std::string& url, const std::string& formBody, const std::string& token,
              ResponseHandler handler) override;
    void download(const std::string& url, const std::string& localPath,
                  DownloadHandler handler) override;

    // Lines are printed only while reporting is on; the first problem is kept either way.
    void setReporting(bool on) { m_reporting = on; }
    // Whether the phone has a network; an unreachable service is news only then.
    void setNetworkOn(bool on) { m_networkOn = on; }
    // The first problem seen since the last call, as a line's text.
    std::optional<std::string> takeProblem();

private:
    ResponseHandler watched(const std::string& url, ResponseHandler handler);
    void note(const std::string& problem, bool unreachable);

    std::shared_ptr<host::HttpTransport> m_inner;
    std::atomic<bool> m_reporting{false};
    std::atomic<bool> m_networkOn{true};
    std::mutex m_mutex;
    std::optional<std::string> m_problem;
};
