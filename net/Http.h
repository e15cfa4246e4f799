// Any thread. Answers, cache hits and download completions run on worker threads;
// a download whose file is already recorded answers at once on the caller's thread.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "base/Guarded.h"
#include "store/DataFileInfo.h"
#include "store/DataWebServiceDataCacheInfo.h"

// One web-service request or one file download, with its callbacks. An object
// lives until its last callback has returned and is then reclaimed: callers never
// keep the pointer beyond their callbacks.
class Http {
public:
    using Parameters = std::map<std::string, std::string>;
    using SuccessCallBack = std::function<void(Http*, std::string)>;
    using FinalCallBack = std::function<void(Http*, std::string)>;
    using DownloadSuccessCallBack = std::function<void(Http*, DataFileInfo)>;
    using DownloadFinalCallBack = std::function<void(Http*, DataFileInfo)>;
    using DownloadProgressCallBack = std::function<void(Http*, DataFileInfo, long, long)>;

    // An answer younger than this is served from the cache.
    static constexpr long kCacheLifetimeSeconds = 86400;
    static constexpr const char* kTokenExpiredCode = "JWT_ERROR_AUTHORIZATION";

    // The service token; sent only to URLs of the web service.
    static base::Guarded<std::string>& token;

    static Http* Get(const std::string& url, const Parameters* parameters, SuccessCallBack success,
                     FinalCallBack final, bool useCache);
    static Http* Post(const std::string& url, const Parameters* parameters, SuccessCallBack success,
                      FinalCallBack final, bool useCache);

    // Null when the file is already recorded and on disk; the success callback has
    // then run already, on this thread, with a null request. With `expectedMd5` (the
    // digest the service gives, see md5Matches), a file of another digest counts as a
    // failed download and a recorded one as not downloaded.
    static Http* DownloadFile(const std::string& sourceUrl, const std::string& defaultSuffix,
                              DownloadSuccessCallBack success, DownloadFinalCallBack final,
                              DownloadProgressCallBack progress,
                              const std::string& expectedMd5 = "");

    // Whether a file's digest is the one expected, in any case; when the expected text is no
    // MD5 digest (32 hexadecimal digits), or empty, any file is right.
    static bool md5Matches(const std::string& digest, const std::string& expectedMd5);

    static std::string parseParameter(const Parameters* parameters);
    static std::string cacheKey(const std::string& url, const Parameters* parameters);
    static DataWebServiceDataCacheInfo GetCache(const std::string& url,
                                                const Parameters* parameters);

    // Stores a successful answer of this request in the response cache; an answer
    // rejecting the token signs the user out on the main thread.
    bool _cacheResponse(const std::string& answer);

    SuccessCallBack getSuccessCallBack() const { return m_successCallBack; }
    FinalCallBack getFinalCallBack() const { return m_finalCallBack; }
    DownloadSuccessCallBack getDownloadSuccessCallBack() const { return m_downloadSuccessCallBack; }
    DownloadFinalCallBack getDownloadFinalCallBack() const { return m_downloadFinalCallBack; }
    DownloadProgressCallBack getDownloadProgressCallBack() const {
        return m_downloadProgressCallBack;
    }

    // The host's reports; host threads call them.
    static void HttpResponse(int state, const std::string& id, const std::string& second,
                             const std::string& body);
    static void HttpDownloadStart(const std::string& id, int value);
    static void HttpDownloadRate(const std::string& id, float value);
    static void HttpDownloadEnd(const std::string& id);
    static void HttpDownloadFinal(const std::string& id, const std::string& message);
    // Hands the five reports to the host's callback registry; done on first use too.
    static void registerHostCallbacks();
    // The same, once per process: requests and downloads call it first.
    static void ensureHostCallbacks();

    // The web service's base URL: the build setting unless the program sets another.
    static void setServiceBaseUrl(const std::string& url);
    static std::string serviceBaseUrl();

    // Seconds since the Unix epoch: the C library clock unless set (tests).
    static void setClock(std::function<long()> clock);
    static long now();

    // Running downloads; for tests.
    static size_t runningDownloads();

    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

private:
    Http() = default;

    static Http* request(bool post, const std::string& url, const Parameters* parameters,
                         SuccessCallBack success, FinalCallBack final, bool useCache);
    static std::string tokenFor(const std::string& url);
    static void signOut();
    static bool storeAnswer(const std::string& key, const std::string& answer);
    static void trackDownload(const std::string& taskId, Http* download);
    static void untrackDownload(const std::string& taskId);

    SuccessCallBack m_successCallBack;
    FinalCallBack m_finalCallBack;
    DownloadSuccessCallBack m_downloadSuccessCallBack;
    DownloadFinalCallBack m_downloadFinalCallBack;
    DownloadProgressCallBack m_downloadProgressCallBack;

    // Class data is never destroyed: detached workers may outlive the statics at exit.
    // request object → cache key of the answer it waits for (asked with the cache only)
    static base::Guarded<std::map<const Http*, std::string>>& sm_cacheKeyList;
    // task id → running download; only under sm_downloadMutex
    static std::mutex& sm_downloadMutex;
    static std::map<std::string, Http*>& sm_downloadTaskList;
};
