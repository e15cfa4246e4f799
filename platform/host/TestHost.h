// Any thread. Callbacks and answers are delivered on the host's own thread, never the caller's.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/Guarded.h"
#include "host/Host.h"
#include "host/HostThread.h"
#include "host/MethodTable.h"
#include "host/NativeRegistry.h"

namespace host {

// The host layer that tests script. It offers every method of the host contract, records
// every call, can lose any method, fires native callbacks from its own thread and answers
// requests and downloads from a table, failing the Nth one on demand.
class TestHost : public Host {
public:
    struct Call {
        std::string className;
        std::string method;
        std::string signature;
        std::vector<std::string> arguments;
        bool found = false;
        std::thread::id thread;
    };
    struct Request {
        std::string method;  // "GET" or "POST"
        std::string url;     // as sent, query included
        std::string body;
        std::string token;
        std::string id;
    };
    struct Download {
        std::string taskId;
        std::string url;
        std::string localPath;
    };
    // answered: HttpResponse with state 1 and the body; else state 0 with the body as message
    struct HttpAnswer {
        bool answered = true;
        std::string body;
    };
    using Handler = MethodTable::Handler;
    using RequestHandler = std::function<std::optional<HttpAnswer>(const Request&)>;

    TestHost();
    ~TestHost() override;  // what is still queued on the host thread runs; held replies do not

    CallResult callStatic(const std::string& className, const std::string& method,
                          const std::string& signature,
                          const std::vector<std::string>& arguments) override;

    // Scripting. A method set here replaces the built-in one of the same signature.
    void setMethod(const std::string& className, const std::string& method,
                   const std::string& signature, Handler handler);
    void removeMethod(const std::string& className, const std::string& method);
    // The answer of a "()Z" method such as whetherSupportNFC (false until set).
    void setBooleanAnswer(const std::string& className, const std::string& method, bool value);

    std::vector<Call> calls() const;
    std::vector<Call> callsTo(const std::string& method) const;
    void clearCalls();

    // Native callbacks, from the host thread, in the order fired.
    void fire(const NativeMethod& method, NativeArguments arguments);
    NativeCallResult fireAndWait(const NativeMethod& method, NativeArguments arguments);
    void post(std::function<void()> function);
    // Returns once everything fired or answered so far has been delivered.
    void waitIdle();
    bool isHostThread() const { return m_thread.isCurrent(); }

    // Requests (httpGet, httpPost). Looked up by URL and form body, then by URL alone, then
    // through the request handler; anything else gets the default answer (not answered).
    void answerRequest(const std::string& url, HttpAnswer answer);
    void answerRequest(const std::string& url, const std::string& body, HttpAnswer answer);
    void answerRequestsWith(RequestHandler handler);
    void setDefaultAnswer(HttpAnswer answer);
    // The nth request since this host was made (from 1) is not answered; `message` is its body.
    void failRequest(int nth, std::string message);
    std::vector<Request> requests() const;

    // Downloads (httpDownload). A served URL is written to the local path (whole, or not at
    // all), then HttpDownloadStart, two HttpDownloadRate and HttpDownloadEnd follow; any other
    // URL, or the nth download when told to fail it, gets HttpDownloadFinal with a message.
    void serveFile(const std::string& url, std::string content);
    void failDownload(int nth, std::string message);
    std::vector<Download> downloads() const;

    // While held, answers and download reports wait here until released, in any order.
    void holdReplies(bool hold);
    size_t heldReplies() const;
    void releaseReply(size_t index);
    void releaseReplies();

private:
    struct State {
        std::vector<Call> calls;
        std::vector<Request> requests;
        std::vector<Download> downloads;
        std::map<std::pair<std::string, std::optional<std::string>>, HttpAnswer> answers;
        std::optional<HttpAnswer> defaultAnswer;
        RequestHandler requestHandler;
        std::map<int, std::string> failedRequests;
        std::map<std::string, std::string> files;
        std::map<int, std::string> failedDownloads;
        bool hold = false;
        std::deque<std::function<void()>> held;
        int uuidCount = 0;
    };

    void installContract();
    CallResult request(const std::string& method, const std::string& url, const std::string& body,
                       const std::string& token, const std::string& id);
    CallResult download(const std::string& taskId, const std::string& url,
                        const std::string& localPath);
    void deliver(std::function<void()> reply);

    MethodTable m_methods;
    base::Guarded<State> m_state;
    HostThread m_thread;
};

}  // namespace host
