/*
 * Runs GETs, form POSTs and file downloads on a bounded pool of threads, each with a libcurl
 * handle of its own. A public call copies its arguments into a job and queues it; a worker runs
 * the job through request or fetch and then calls the handler on that same worker thread. Both
 * paths pass the URL through parsedUrl before anything is sent. The queue, the thread list and the
 * idle count share one mutex, which is not held while a job runs.
 */
#include "desktop/CurlTransport.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "host/UrlOrigin.h"

namespace desktop {

namespace {

constexpr long kMaxRedirects = 5;
constexpr const char* kProtocols = "http,https";

// curl_global_init is not safe to race with itself or with any other libcurl call, so
// it runs once for the process; the process's end cleans up.
bool curlReady() {
    static std::once_flag once;
    static CURLcode result = CURLE_FAILED_INIT;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return result == CURLE_OK;
}

struct BodySink {
    std::string body;
    std::size_t limit = 0;
    bool tooLarge = false;
};

// libcurl delivers the body in pieces and fails the transfer when fewer bytes are accepted than
// offered. With a limit of 10 and 8 bytes held, a piece of 2 still fits and a piece of 3 stops it.
// The flag lets request tell this case from other failures.
size_t appendBody(char* data, size_t size, size_t count, void* userData) {
    auto* sink = static_cast<BodySink*>(userData);
    size_t bytes = size * count;
    if (sink->body.size() + bytes > sink->limit) {
        sink->tooLarge = true;
        return 0;  // stops the transfer
    }
    sink->body.append(data, bytes);
    return bytes;
}

size_t appendFile(char* data, size_t size, size_t count, void* userData) {
    // A short write, on a full disk for example, returns fewer bytes than offered, which makes
    // libcurl stop with an error.
    return std::fwrite(data, 1, size * count, static_cast<std::FILE*>(userData));
}

// A header value must stay one header.
bool fitsInHeader(const std::string& text) {
    // A line break in the text would end the header and start another; other control characters,
    // the tab included, are refused as well.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

std::string errorText(CURLcode code, const char* buffer) {
    // The buffer holds the more exact message when libcurl wrote one; otherwise the general text
    // for the code is used.
    return buffer[0] != '\0' ? std::string(buffer) : std::string(curl_easy_strerror(code));
}

std::string systemError(const std::string& what) {
    // Reads errno, so call it before any cleanup such as close or unlink can change the value.
    return what + ": " + std::strerror(errno);
}

struct UrlHandleFree {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleFree>;

// A part that is missing or cannot be read comes back empty. The text is allocated by libcurl, so
// it is copied and then released with curl_free.
std::string urlPart(CURLU* handle, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(handle, part, &text, flags) != CURLUE_OK || text == nullptr) {
        return {};
    }
    std::string copy(text);
    curl_free(text);
    return copy;
}

// The URL as libcurl will send it, or null with the reason. What decides where the token may
// go is the host's origin check; a URL that libcurl reads as another origin than that check
// does, or that either cannot read, is not sent at all.
UrlHandle parsedUrl(const std::string& url, std::string& error) {
    UrlHandle handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        error = "the URL cannot be read";
        return nullptr;
    }
    const std::optional<host::UrlOrigin> checked = host::UrlOrigin::of(url);
    const std::string port = urlPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    // Shows whether strtoul used the whole text; a port with anything after its digits, or outside
    // 1 to 65535, leaves `sent` empty and the URL refused.
    char* portEnd = nullptr;
    const unsigned long portNumber = std::strtoul(port.c_str(), &portEnd, 10);
    const std::optional<host::UrlOrigin> sent =
        port.empty() || *portEnd != '\0' || portNumber == 0 || portNumber > 65535
            ? std::nullopt
            : host::UrlOrigin::fromParts(urlPart(handle.get(), CURLUPART_SCHEME),
                                         urlPart(handle.get(), CURLUPART_HOST),
                                         unsigned(portNumber));
    if (!checked || !sent || *checked != *sent) {
        error = "the URL names its host ambiguously";
        return nullptr;
    }
    return handle;
}

// Sets what requests and downloads share; the total time limit is the caller's. libcurl keeps the
// address of errorBuffer, not a copy, so the array must live through the transfer.
void setCommonOptions(CURL* curl, const CurlTransport::Options& options, long totalTimeout,
                      char* errorBuffer) {
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // signals do not mix with threads
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, totalTimeout);
    // The peer check verifies the certificate chain, and the value 2 below also requires the
    // certificate to match the host name. Without a bundle path libcurl uses its default
    // authorities.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caBundlePath.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, options.caBundlePath.c_str());
    }
    // a web page may name any URL: no file://, no other scheme, not even by redirect
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Wumble-desktop");
}

}  // namespace

// The pool and the transfers behind the public class. `options` and `ready` are fixed at
// construction, so workers read them without the mutex.
struct CurlTransport::Impl {
    using Job = std::function<void(CURL*)>;

    explicit Impl(Options opts) : options(std::move(opts)), ready(curlReady()) {}

    const Options options;
    const bool ready;

    // The queue and its threads, all under `mutex`.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::vector<std::thread> workers;
    // Workers inside the wait in work(), including those already notified that have not yet taken
    // a job.
    std::size_t idle = 0;
    bool closing = false;

    void submit(Job job) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            jobs.push_back(std::move(job));
            // once closing, the threads still running take what is queued
            int limit = options.maxParallelRequests < 1 ? 1 : options.maxParallelRequests;
            // A thread is added only when the waiting jobs outnumber the idle workers. With one
            // job queued and nobody idle, 1 > 0 starts one; with one worker idle, 1 > 1 is false
            // and that worker takes the job.
            if (!closing && jobs.size() > idle &&
                workers.size() < static_cast<std::size_t>(limit)) {
                workers.emplace_back([this] { work(); });
            }
        }
        wake.notify_one();
    }

    void work() {
        // one handle per thread keeps its connections open for the next request
        CURL* curl = ready ? curl_easy_init() : nullptr;
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                ++idle;
                // The condition is tested before sleeping, so a job queued before this thread got
                // here is not missed.
                wake.wait(lock, [this] { return closing || !jobs.empty(); });
                --idle;
                // An empty queue after the wait means closing, so a worker leaves only once
                // nothing is queued.
                if (jobs.empty()) {
                    break;
                }
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            // Runs without the lock, so other workers go on and a handler may itself submit
            // another request. A job must not throw, since an exception leaving the thread ends
            // the process.
            job(curl);
        }
        if (curl != nullptr) {
            curl_easy_cleanup(curl);
        }
    }

    void close() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            closing = true;
        }
        wake.notify_all();
        // Joined without the mutex, which the workers need to drain the queue; submit adds no
        // threads once `closing` is set, so the list stays still.
        for (std::thread& worker : workers) {
            worker.join();
        }
    }

    // A null `form` makes a GET, otherwise a POST. `answered` means that an HTTP answer arrived,
    // whatever its status: a 404 sets it too, with its body kept. Other outcomes fill `error`
    // instead.
    Response request(CURL* curl, const std::string& url, const std::string* form,
                     const std::string& token) const {
        Response response;
        // Null when libcurl failed to start; the job still runs, so the handler hears of it.
        if (curl == nullptr) {
            response.error = "libcurl could not start";
            return response;
        }
        if (!fitsInHeader(token)) {
            response.error = "the token cannot be sent in a header";
            return response;
        }
        UrlHandle target = parsedUrl(url, response.error);
        if (!target) {
            return response;
        }
        // Clears the options of this thread's previous job but keeps its open connections.
        curl_easy_reset(curl);
        char errorBuffer[CURL_ERROR_SIZE] = {};
        setCommonOptions(curl, options, options.totalTimeoutSeconds, errorBuffer);
        // Handing over the parsed handle instead of the text means that the URL checked is the one
        // sent.
        curl_easy_setopt(curl, CURLOPT_CURLU, target.get());
        BodySink sink;
        sink.limit = options.maxAnswerBytes;
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);

        curl_slist* headers = nullptr;
        if (!token.empty()) {
            headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
        }
        // Only a GET follows redirects; a POST answered with a 302 comes back with that status.
        if (form != nullptr) {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(form->size()));
            // libcurl does not copy this data; the string lives in the job until the transfer is
            // over. The explicit size above lets it hold NUL bytes.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->data());
            headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
            headers = curl_slist_append(headers, "Expect:");  // no wait for "100 Continue"
        } else {
            // curl drops the Authorization header when a redirect leaves the host
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
        }
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

        CURLcode code = curl_easy_perform(curl);
        // The curl handle outlives this call but the header list and the URL do not, so both are
        // detached before they are freed.
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(curl, CURLOPT_CURLU, nullptr);
        curl_slist_free_all(headers);
        if (code == CURLE_OK) {
            response.answered = true;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
            response.body = std::move(sink.body);
        } else if (sink.tooLarge) {
            response.error =
                "the answer is longer than " + std::to_string(options.maxAnswerBytes) + " bytes";
        } else {
            response.error = errorText(code, errorBuffer);
        }
        return response;
    }

    // Empty when the file stands whole at `localPath`; else why not, and nothing is there.
    std::string fetch(CURL* curl, const std::string& url, const std::string& localPath) const {
        if (curl == nullptr) {
            return "libcurl could not start";
        }
        if (localPath.empty()) {
            return "no local path";
        }
        std::string refused;
        UrlHandle target = parsedUrl(url, refused);
        if (!target) {
            return refused;
        }
        // beside the target, so that the rename stays on one file system
        std::string partPath = localPath + ".part-XXXXXX";
        // Fills in the X's in place and creates a new file, so parallel downloads to one target do
        // not share a part file.
        int descriptor = mkstemp(partPath.data());
        if (descriptor < 0) {
            return systemError("cannot create " + partPath);
        }
        // On success the stream owns the descriptor and fclose closes it; only on failure is it
        // closed separately.
        std::FILE* file = fdopen(descriptor, "wb");
        if (file == nullptr) {
            std::string error = systemError("cannot open " + partPath);
            ::close(descriptor);
            unlink(partPath.c_str());
            return error;
        }

        curl_easy_reset(curl);
        char errorBuffer[CURL_ERROR_SIZE] = {};
        setCommonOptions(curl, options, options.downloadTimeoutSeconds, errorBuffer);
        curl_easy_setopt(curl, CURLOPT_CURLU, target.get());
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);  // an error page is not the file
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        CURLcode code = curl_easy_perform(curl);
        curl_easy_setopt(curl, CURLOPT_CURLU, nullptr);

        std::string error;
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // FAILONERROR turns a status of 400 or more into an error code; the range test also
        // refuses others that are not the file, such as 304.
        if (code != CURLE_OK) {
            error = errorText(code, errorBuffer);
        } else if (status < 200 || status >= 300) {
            error = "HTTP status " + std::to_string(status);
        }
        // Flushes the stream and then the disk before the rename, so the final name is not given
        // to data still in memory. An earlier error is kept as the cause.
        if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) {
            error = error.empty() ? systemError("cannot write " + partPath) : error;
        }
        // fclose stands first in the condition so that it runs even after an error.
        if (std::fclose(file) != 0 && error.empty()) {
            error = systemError("cannot write " + partPath);
        }
        // The rename replaces a file already at `localPath` in one step; until then that file is
        // untouched.
        if (error.empty() && std::rename(partPath.c_str(), localPath.c_str()) != 0) {
            error = systemError("cannot move the file to " + localPath);
        }
        if (!error.empty()) {
            unlink(partPath.c_str());
        }
        return error;
    }
};

CurlTransport::CurlTransport() : CurlTransport(Options{}) {}

CurlTransport::CurlTransport(Options options)
    : m_impl(std::make_unique<Impl>(std::move(options))) {}

CurlTransport::~CurlTransport() {
    // Blocks until running and queued jobs are done, handlers included, which is why jobs can hold
    // a plain pointer to Impl. A handler must not destroy the transport, as a worker cannot join
    // itself.
    m_impl->close();
}

void CurlTransport::get(const std::string& url, const std::string& token, ResponseHandler handler) {
    Impl* impl = m_impl.get();
    // The job owns copies of the texts, because it may run after the caller's strings are gone.
    impl->submit([impl, url, token, handler = std::move(handler)](CURL* curl) {
        Response response = impl->request(curl, url, nullptr, token);
        if (handler) {
            handler(response);
        }
    });
}

void CurlTransport::post(const std::string& url, const std::string& formBody,
                         const std::string& token, ResponseHandler handler) {
    Impl* impl = m_impl.get();
    impl->submit([impl, url, formBody, token, handler = std::move(handler)](CURL* curl) {
        Response response = impl->request(curl, url, &formBody, token);
        if (handler) {
            handler(response);
        }
    });
}

void CurlTransport::download(const std::string& url, const std::string& localPath,
                             DownloadHandler handler) {
    Impl* impl = m_impl.get();
    impl->submit([impl, url, localPath, handler = std::move(handler)](CURL* curl) {
        std::string error = impl->fetch(curl, url, localPath);
        if (handler) {
            // An empty error text is the sign of success, so the flag and the reason cannot
            // disagree.
            handler(error.empty(), error);
        }
    });
}

}  // namespace desktop
