// Any thread. Requests are answered on the server's own threads.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "service/AccountStore.h"
#include "service/Catalogue.h"
#include "service/FaultPlan.h"
#include "service/RequestLog.h"
#include "service/SmsCodes.h"

namespace service {

// A local stand-in for the maker's web service: the sign-in, account and catalogue
// endpoints answering the "success"/"code"/"msg"/"data" envelope, and the files the
// answers point at, served under "/files/" from a folder.
class LocalService {
public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 0;  // 0: a free port
        // covers/, audio/ and heads/; the sample catalogue reads its files' digests here
        std::string filesDir;
        // the sample catalogue and the sample accounts
        bool sampleData = true;
        // a catalogue folder (CatalogueFolder) served instead of the sample catalogue, its
        // files under "/files/" before filesDir's; when it does not load, start() fails and
        // catalogueError() says why
        std::string catalogueDir;
        // the sample accounts' password; empty: a random one, see samplePassword()
        std::string samplePassword;
        // the catalogue endpoints answer only a signed-in user
        bool catalogueNeedsSignIn = true;
        AccountStore::Settings accounts;
        // one line per request: method, path, status (RequestLog::logLine); never a field
        // or a header. Called on the server's threads, maybe on several at once.
        std::function<void(const std::string&)> log;
    };

    using RequestRecord = service::RequestRecord;

    explicit LocalService(Options options);
    ~LocalService();  // stops
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    // False when the address cannot be bound or the catalogue folder did not load.
    bool start();
    // Cuts any delayed answer short and waits for the server's threads.
    void stop();
    bool running() const;

    int port() const;
    // "http://127.0.0.1:<port>", without a trailing "/".
    std::string baseUrl() const;

    AccountStore& accounts() { return m_accounts; }
    // the SMS codes sent and confirmed; registration and password changes need a confirmed phone
    SmsCodes& smsCodes() { return m_smsCodes; }
    const std::string& samplePassword() const { return m_samplePassword; }
    // The sample files that were not found in the file folder.
    const std::vector<std::string>& missingFiles() const { return m_missingFiles; }
    // Why the catalogue folder did not load (naming the manifest and the field); empty when
    // it did or none was given.
    const std::string& catalogueError() const { return m_catalogueError; }

    void setCatalogue(Catalogue catalogue);
    std::shared_ptr<const Catalogue> catalogue() const;

    void setFault(const std::string& path, Fault fault);
    void clearFault(const std::string& path);
    void clearFaults();

    // The last RequestLog::kKeptRequests requests, oldest first.
    std::vector<RequestRecord> requests() const;
    std::size_t requestCount(const std::string& path) const;
    void clearRequests();

private:
    struct Impl;
    AccountStore m_accounts;  // outlives the server that answers from it
    SmsCodes m_smsCodes;
    std::unique_ptr<Impl> m_impl;
    std::string m_samplePassword;
    std::vector<std::string> m_missingFiles;
    std::string m_catalogueError;
};

}  // namespace service
