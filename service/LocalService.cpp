/*
 * Runs an HTTP server that answers the app's endpoints and serves files, with faults played on
 * request. The constructor builds the routes and fills the accounts and the catalogue; start()
 * then binds the port and runs the server on its own thread. A request passes through handle(),
 * which gathers the fields, takes a fault, waits out its delay, gets the answer from answerFor(),
 * lets the fault spoil it and records the outcome. Requests share the catalogue as an immutable
 * snapshot that setCatalogue() replaces whole. stop() ends pending delays before it joins the
 * thread, and start() may follow again.
 */
#include "service/LocalService.h"

#include <httplib.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

#include "base/Guarded.h"
#include "service/AccountAnswers.h"
#include "service/CatalogueAnswers.h"
#include "service/CatalogueFolder.h"
#include "service/Envelope.h"
#include "service/FileFolder.h"
#include "service/SampleData.h"
#include "service/SmsAnswers.h"

namespace service {

namespace {

constexpr std::size_t kMaxRequestBody = 1 << 20;

// Lets a delayed answer wait without holding up stop().
class StopSignal {
public:
    // start() needs this after an earlier stop(): with the flag still raised, waitFor() would
    // return at once and no delay would be played.
    void reset() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = false;
    }
    void raise() {
        {
            // The flag changes under the mutex, so a waiter that has just tested it and is about
            // to sleep cannot miss the notification.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
    }
    void waitFor(std::chrono::milliseconds delay) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate makes a spurious wake-up go back to waiting, and ends the wait at once
        // when the signal was raised beforehand. The caller is not told which way it ended.
        m_changed.wait_for(lock, delay, [this] { return m_stopping; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
};

std::string randomPassword() {
    // Leaves out l, o, B, I, O, 0 and 1, which are easily misread for one another or for other
    // characters.
    static const char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzACDEFGHJKLMNPQRSTUVWXYZ23456789";
    unsigned char bytes[12];
    // Without random bytes the process ends rather than go on with a predictable password.
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        std::fputs("service: no random bytes\n", stderr);
        std::abort();
    }
    std::string password;
    for (unsigned char byte : bytes) {
        // sizeof counts the closing zero, hence the - 1: 55 characters are left, and byte 200
        // picks index 200 % 55 = 35, "N".
        password += kAlphabet[byte % (sizeof kAlphabet - 1)];
    }
    return password;
}

std::string bearerToken(const httplib::Request& request) {
    std::string header = request.get_header_value("Authorization");
    static const std::string kScheme = "bearer ";
    // A header of just the scheme and its space has no token and counts as not signed in.
    if (header.size() <= kScheme.size()) {
        return {};
    }
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        // The scheme is compared without regard to case, so "Bearer" and "bearer" both pass; the
        // token itself is kept as sent.
        if (std::tolower(static_cast<unsigned char>(header[i])) != kScheme[i]) {
            return {};
        }
    }
    std::string token = header.substr(kScheme.size());
    // If only spaces follow, the search gives npos and erase() empties the token.
    token.erase(0, token.find_first_not_of(' '));
    return token;
}

std::string contentTypeOf(const std::string& path) {
    // The comparison is case-sensitive: "a.PNG" falls through to the general binary type.
    auto endsWith = [&](const char* suffix) {
        std::string s(suffix);
        return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
    };
    if (endsWith(".png")) {
        return "image/png";
    }
    if (endsWith(".mp3")) {
        return "audio/mpeg";
    }
    if (endsWith(".jpg") || endsWith(".jpeg")) {
        return "image/jpeg";
    }
    return "application/octet-stream";
}

}  // namespace

// The server's state, apart from the accounts and SMS codes, which it only refers to. The routes
// and the server's handlers capture its address, so it must stay where it was created.
struct LocalService::Impl {
    using Endpoint = std::function<Answer(const ServiceRequest&)>;
    struct Route {
        Endpoint answer;
        bool needsSignIn = false;
    };

    // Must be declared before the two folders: members are initialised in declaration order, and
    // the folders take their roots from here.
    Options options;
    FileFolder files;
    FileFolder catalogueFiles;
    AccountStore& accounts;
    SmsCodes& smsCodes;
    // Filled by addRoutes() before the server starts and only read afterwards, which is why it
    // needs no lock.
    std::unordered_map<std::string, Route> routes;
    base::Guarded<std::shared_ptr<const Catalogue>> catalogue;
    FaultPlan faults;
    RequestLog records;
    StopSignal stopSignal;

    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    // Is 0 until the first successful start(); stop() leaves it, so port() and baseUrl() keep
    // giving the last port.
    int port = 0;

    Impl(Options opts, AccountStore& store, SmsCodes& codes)
        : options(std::move(opts)),
          files(options.filesDir),
          catalogueFiles(options.catalogueDir),
          accounts(store),
          smsCodes(codes) {}

    std::shared_ptr<const Catalogue> currentCatalogue() const {
        // Only the pointer is copied under the lock. The caller's copy keeps that catalogue alive
        // while it is read, even if setCatalogue() replaces it meanwhile.
        return catalogue.with([](const auto& current) { return current; });
    }

    void addRoutes() {
        // Wraps a plain function into a Route by binding the account store, so that answerFor()
        // can call endpoints with different parameters in the same way.
        auto account = [this](Answer (*answer)(AccountStore&, const ServiceRequest&)) {
            return Route{[this, answer](const ServiceRequest& r) { return answer(accounts, r); },
                         false};
        };
        routes["/user/jwt/access.do"] = account(signInAnswer);
        // The account change is passed on as a callable, together with the template its code must
        // belong to, so confirmedPhoneAnswer() decides whether it runs.
        auto confirmedPhone = [this](Answer (*answer)(AccountStore&, const ServiceRequest&),
                                     const char* templateCode) {
            return Route{[this, answer, templateCode](const ServiceRequest& r) {
                             return confirmedPhoneAnswer(smsCodes, templateCode, r,
                                                         [&] { return answer(accounts, r); });
                         },
                         false};
        };
        routes["/user/auth/register.do"] = confirmedPhone(registerAnswer, kRegistrationTemplate);
        routes["/game/user/updatePwd.do"] =
            confirmedPhone(updatePasswordAnswer, kPasswordResetTemplate);
        routes["/user/auth/weixin/access.do"] = account(weixinSignInAnswer);
        routes["/user/auth/weibo/access.do"] = account(weiboSignInAnswer);
        // these two check the token themselves
        routes["/user/update.do"] = account(updateProfileAnswer);
        routes["/user/auth/logout.do"] = account(logoutAnswer);

        // Read once, when the routes are built; answerFor() then checks the flag kept in each
        // route.
        bool signedIn = options.catalogueNeedsSignIn;
        // The snapshot from currentCatalogue() is a temporary that lives until `answer` has
        // returned, so the reference passed in stays valid throughout the call.
        auto listing = [this, signedIn](Answer (*answer)(const Catalogue&)) {
            return Route{
                [this, answer](const ServiceRequest&) { return answer(*currentCatalogue()); },
                signedIn};
        };
        auto lookup = [this, signedIn](Answer (*answer)(const Catalogue&, const ServiceRequest&)) {
            return Route{
                [this, answer](const ServiceRequest& r) { return answer(*currentCatalogue(), r); },
                signedIn};
        };
        routes["/api/card/app/type/list.do"] = listing(cardTypeListAnswer);
        routes["/resource/batch/list/summary.do"] = listing(batchListAnswer);
        routes["/api/card/res/list.do"] = listing(firstGroupCardListAnswer);
        routes["/api/card/app/list.do"] = lookup(groupCardListAnswer);
        routes["/api/card/app/get.do"] = lookup(cardAudioAnswer);
        routes["/api/card/res/get.do"] = lookup(resourceAudioAnswer);
    }

    Answer answerFor(const httplib::Request& request, const ServiceRequest& serviceRequest) {
        static const std::string kFiles = kFilesRoute;
        // File paths are tested before the routes, so a route registered below this prefix would
        // never be reached.
        if (request.path.compare(0, kFiles.size(), kFiles) == 0) {
            if (request.method != "GET" && request.method != "HEAD") {
                return Answer{405, "Method Not Allowed", "text/plain"};
            }
            const std::string path = request.path.substr(kFiles.size());
            // The catalogue's own folder comes first and hides a file of the same path in the
            // general folder. When no catalogue folder is set, its root is empty, read() gives
            // nothing and the general folder decides.
            std::optional<std::string> bytes = catalogueFiles.read(path);
            if (!bytes) {
                bytes = files.read(path);
            }
            if (!bytes) {
                return Answer{404, "Not Found", "text/plain"};
            }
            return Answer{200, std::move(*bytes), contentTypeOf(request.path)};
        }
        auto route = routes.find(request.path);
        if (route == routes.end()) {
            // An unknown endpoint gets the JSON envelope as well as the 404 status, unlike a
            // missing file, which gets plain text.
            Answer missing = failureAnswer(kCodeNoSuchEndpoint, "接口不存在");
            missing.status = 404;
            return missing;
        }
        // Checked before the endpoint runs, so a catalogue answer is not even built for a caller
        // without a valid token.
        if (route->second.needsSignIn && !accounts.userOfToken(serviceRequest.bearerToken)) {
            return notSignedInAnswer();
        }
        return route->second.answer(serviceRequest);
    }

    // The body, read here and never past the cap, however it comes: with a length,
    // chunked or until the connection ends. Nothing when it is too long or cut short;
    // `response` then holds the answer.
    static std::optional<std::string> readBody(const httplib::Request& request,
                                               httplib::Response& response,
                                               const httplib::ContentReader& reader) {
        std::string body;
        bool tooLong = false;
        auto take = [&](const char* data, std::size_t size) {
            // Written as a subtraction so that it cannot overflow: the body never exceeds the cap.
            // With 1048000 of 1048576 bytes read, a piece of 576 still fits and one of 577 is
            // refused.
            if (size > kMaxRequestBody - body.size()) {
                tooLong = true;
                // Returning false makes the reader stop and report failure, so the rest is not
                // collected.
                return false;
            }
            body.append(data, size);
            return true;
        };
        // the parts of a multipart body count against the cap too; their fields are not read
        bool whole = request.is_multipart_form_data()
                         ? reader([](const httplib::MultipartFormData&) { return true; }, take)
                         : reader(take);
        if (whole) {
            return body;
        }
        // the library answers 413 itself for a declared length past the cap
        if (tooLong || response.status == 413) {
            response.status = 413;
            response.set_content("Payload Too Large", "text/plain");
        } else {
            response.status = 400;
            response.set_content("Bad Request", "text/plain");
        }
        return std::nullopt;
    }

    void handlePost(const httplib::Request& request, httplib::Response& response,
                    const httplib::ContentReader& reader) {
        std::optional<std::string> body = readBody(request, response, reader);
        if (!body) {
            // A refused body never reaches handle(): it uses up no fault, and its record carries
            // no fields and no token.
            record(request, ServiceRequest{}, response.status);
            return;
        }
        handle(request, response, &*body);
    }

    // `body`: the POST body, null for a GET.
    void handle(const httplib::Request& request, httplib::Response& response,
                const std::string* body) {
        ServiceRequest serviceRequest;
        serviceRequest.path = request.path;
        // Takes the raw target, since addFields() does the decoding itself. The query goes in
        // before the body, and the first value of a name counts: "?a=1" with the body "a=2" gives
        // "1".
        std::size_t query = request.target.find('?');
        if (query != std::string::npos) {
            serviceRequest.addFields(request.target.substr(query + 1));
        }
        if (body != nullptr) {
            std::string type = request.get_header_value("Content-Type");
            // A missing type is taken as a form, and the prefix test lets a charset parameter
            // follow. A body of another type adds no fields, but the request is still answered.
            if (type.empty() || type.rfind("application/x-www-form-urlencoded", 0) == 0) {
                serviceRequest.addFields(*body);
            }
        }
        serviceRequest.bearerToken = bearerToken(request);

        // Taken exactly once per request, because take() counts it down. This happens before the
        // path is looked up, so unknown endpoints and files can have faults too.
        std::optional<Fault> fault = faults.take(request.path);
        if (fault && fault->delay.count() > 0) {
            // Waits before the answer is made, so the answer reflects the accounts and catalogue
            // as they are after the delay. When stop() cuts the wait short, the request is still
            // answered.
            stopSignal.waitFor(fault->delay);
        }
        // Runs even when a fault will replace the result: a sign-up answered with a 500 may still
        // have created the account, as with a real server that fails late.
        Answer answer = answerFor(request, serviceRequest);
        Fault::Failure failure = fault ? fault->failure : Fault::Failure::None;
        switch (failure) {
            case Fault::Failure::ServerError:
                answer = Answer{500, "Internal Server Error", "text/plain"};
                break;
            case Fault::Failure::NotJson:
                answer =
                    Answer{200, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html"};
                break;
            default:
                break;
        }
        response.status = answer.status;
        if (failure == Fault::Failure::DropConnection) {
            // The provider runs after this method has returned, so it needs shared ownership of
            // the body; a reference to `answer` would dangle.
            auto sent = std::make_shared<std::string>(std::move(answer.body));
            // At least 1, so that even an empty body is announced as longer than what arrives and
            // the client sees a broken transfer.
            std::size_t declared = std::max<std::size_t>(sent->size(), 1);
            response.set_content_provider(
                declared, answer.contentType,
                [sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // A body of 100 bytes is declared as 100, but only 50 are sent before the
                    // provider gives up.
                    std::size_t half = sent->size() / 2;
                    if (offset < half) {
                        sink.write(sent->data() + offset, half - offset);
                    }
                    return false;  // cuts the connection
                });
        } else {
            response.set_content(answer.body, answer.contentType);
        }
        // Records the status that was announced, so a dropped connection appears with its normal
        // status.
        record(request, serviceRequest, answer.status);
    }

    void record(const httplib::Request& request, const ServiceRequest& serviceRequest, int status) {
        RequestRecord entry =
            RequestLog::describe(request.method, request.path, serviceRequest.fields,
                                 !serviceRequest.bearerToken.empty(), status);
        if (options.log) {
            // Must come before the entry is moved into the records. It runs on the server's worker
            // threads, so calls may overlap and a slow log holds up its request.
            options.log(RequestLog::logLine(entry));
        }
        records.add(std::move(entry));
    }
};

LocalService::LocalService(Options options) : m_accounts(options.accounts) {
    bool sample = options.sampleData;
    // Copied out now, since `options` is moved into Impl next and must not be read after that.
    std::string password = options.samplePassword;
    m_impl = std::make_unique<Impl>(std::move(options), m_accounts, m_smsCodes);
    m_impl->addRoutes();

    Catalogue catalogue;
    if (!m_impl->options.catalogueDir.empty()) {
        // A folder that fails to load leaves the catalogue empty and its reason in
        // m_catalogueError, which makes start() refuse. A configured folder takes precedence over
        // the sample catalogue; the sample accounts are added in either case.
        std::optional<Catalogue> loaded =
            CatalogueFolder::load(m_impl->options.catalogueDir, &m_catalogueError);
        if (loaded) {
            catalogue = std::move(*loaded);
        }
    } else if (sample) {
        catalogue = sampleCatalogue(m_impl->options.filesDir, &m_missingFiles);
    }
    if (sample) {
        // The sample accounts share one password: the given one, or a random one made for this
        // object.
        m_samplePassword = password.empty() ? randomPassword() : password;
        for (const SampleAccount& sampleAccount : sampleAccounts()) {
            AccountStore::Profile profile;
            profile.userName = sampleAccount.userName;
            profile.loginName = sampleAccount.mobile;
            profile.userBirthday = sampleAccount.userBirthday;
            profile.userSex = sampleAccount.userSex;
            profile.headImg = sampleAccount.headImg;
            m_accounts.addPhoneAccount(sampleAccount.mobile, m_samplePassword, profile);
        }
    }
    // Done on every path, even with an empty catalogue, because the endpoints dereference the
    // pointer without testing it.
    setCatalogue(std::move(catalogue));
}

LocalService::~LocalService() {
    // Needed before the members go: destroying a thread that is still joinable would end the
    // process.
    stop();
}

// Returns true only once the server accepts requests, or if it was already running. On failure no
// server object is left, so running() stays false and another attempt is possible.
bool LocalService::start() {
    if (running()) {
        return true;
    }
    if (!m_catalogueError.empty()) {
        return false;
    }
    Impl& impl = *m_impl;
    impl.stopSignal.reset();
    impl.server = std::make_unique<httplib::Server>();
    httplib::Server& server = *impl.server;
    server.set_payload_max_length(kMaxRequestBody);
    // one request per connection: no idle connection holds up stop()
    server.set_keep_alive_max_count(1);
    server.set_keep_alive_timeout(2);
    // a body is read only for a POST, by the handler itself: the library would read any other,
    // chunked ones without a limit
    server.set_pre_routing_handler(
        [](const httplib::Request& request, httplib::Response& response) {
            if (request.method == "GET" || request.method == "HEAD" || request.method == "POST") {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            response.status = 405;
            response.set_header("Allow", "GET, HEAD, POST");
            response.set_content("Method Not Allowed", "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        });
    // One pattern takes every path, leaving the routing to answerFor(). The library sends HEAD
    // requests to this handler too.
    server.Get(".*", [&impl](const httplib::Request& request, httplib::Response& response) {
        impl.handle(request, response, nullptr);
    });
    server.Post(".*", [&impl](const httplib::Request& request, httplib::Response& response,
                              const httplib::ContentReader& reader) {
        impl.handlePost(request, response, reader);
    });
    // Reached when an endpoint throws. handle() was then left before its last step, so such a
    // request is not in the records.
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            response.status = 500;
            response.set_content("Internal Server Error", "text/plain");
        });

    // Port 0 lets the system choose a free one. Both branches give the bound port or a value that
    // is not positive, so one test covers both failures.
    int port =
        impl.options.port == 0
            ? server.bind_to_any_port(impl.options.host)
            : (server.bind_to_port(impl.options.host, impl.options.port) ? impl.options.port : -1);
    if (port <= 0) {
        impl.server.reset();
        return false;
    }
    impl.port = port;
    // Shared with the thread, which outlives this call and clears the flag when listening ends, so
    // the loop below cannot wait forever for a server that failed to run.
    auto listening = std::make_shared<std::atomic<bool>>(true);
    impl.listener = std::thread([&server, listening] {
        server.listen_after_bind();
        *listening = false;
    });
    // stop() before the server runs would not reach it; connections queue meanwhile
    while (!server.is_running() && *listening) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!*listening) {
        // The thread has to be joined before the server it refers to is destroyed, and before a
        // later start() assigns a new one.
        impl.listener.join();
        impl.server.reset();
        return false;
    }
    return true;
}

void LocalService::stop() {
    Impl& impl = *m_impl;
    // Makes a second stop(), or one without a start(), harmless; the destructor relies on this.
    if (!impl.server) {
        return;
    }
    // Comes first, because the join below waits for requests in progress, and a delayed one would
    // otherwise hold it up for its whole delay.
    impl.stopSignal.raise();
    impl.server->stop();
    if (impl.listener.joinable()) {
        impl.listener.join();
    }
    // Only after the join, as the thread uses the server until then. This is also what makes
    // running() false.
    impl.server.reset();
}

bool LocalService::running() const {
    return m_impl->server != nullptr;
}

int LocalService::port() const {
    return m_impl->port;
}

std::string LocalService::baseUrl() const {
    // Has no trailing slash, since kFilesRoute and the endpoint paths begin with one.
    return "http://" + m_impl->options.host + ":" + std::to_string(m_impl->port);
}

void LocalService::setCatalogue(Catalogue catalogue) {
    // Built outside the lock, so requests wait only for the pointer to change. Those already
    // running finish with the old catalogue.
    auto shared = std::make_shared<const Catalogue>(std::move(catalogue));
    m_impl->catalogue.with([&](auto& current) { current = std::move(shared); });
}

std::shared_ptr<const Catalogue> LocalService::catalogue() const {
    return m_impl->currentCatalogue();
}

void LocalService::setFault(const std::string& path, Fault fault) {
    m_impl->faults.set(path, fault);
}

void LocalService::clearFault(const std::string& path) {
    m_impl->faults.clear(path);
}

void LocalService::clearFaults() {
    m_impl->faults.clearAll();
}

std::vector<LocalService::RequestRecord> LocalService::requests() const {
    return m_impl->records.all();
}

std::size_t LocalService::requestCount(const std::string& path) const {
    return m_impl->records.count(path);
}

void LocalService::clearRequests() {
    m_impl->records.clear();
}

}  // namespace service
