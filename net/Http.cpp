#include "net/Http.h"

#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "app/AppRoutes.h"
#include "app/BaseScene.h"
#include "app/Helpers.h"
#include "bridge/HostCalls.h"
#include "bridge/NetWorkStateListener.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "host/NativeMethods.h"
#include "net/KeyedMutex.h"
#include "net/LogMask.h"
#include "net/Md5.h"
#include "net/PendingDownloads.h"
#include "net/PendingRequests.h"
#include "net/ServiceEnvelope.h"
#include "net/UrlEncoding.h"
#include "net/UrlOrigin.h"
#include "net/WorkerThreads.h"
#include "settings/Settings.h"
#include "store/DataTableFile.h"
#include "store/DataTableUser.h"
#include "store/DataTableWebServiceDataCache.h"

base::Guarded<std::string>& Http::token = *new base::Guarded<std::string>;
base::Guarded<std::map<const Http*, std::string>>& Http::sm_cacheKeyList =
    *new base::Guarded<std::map<const Http*, std::string>>;

namespace {

base::Guarded<std::string>& serviceBase() {
    static auto* url = new base::Guarded<std::string>(settings::kServiceBaseUrl);
    return *url;
}

base::Guarded<std::function<long()>>& clockFunction() {
    static auto* clock = new base::Guarded<std::function<long()>>;
    return *clock;
}

// the find-then-write of one cache row must not interleave with another for its key
net::KeyedMutex& cacheRowLocks() {
    static auto* locks = new net::KeyedMutex;
    return *locks;
}

// A stored answer's text: rows of older builds hold a placeholder for each quote.
std::string storedAnswerText(std::string res) {
    if (res.find(kQuotePlaceholder) == std::string::npos) {
        return res;
    }
    return sqlStrToStr(res);
}

bool usableNetwork() {
    auto state = getNetWorkState();
    return state == 0 || state == 1;
}

std::string loggableKey(const std::string& url, const Http::Parameters* parameters) {
    return strToSqlStr(net::LogMask::url(url)) + net::LogMask::parameters(parameters);
}

}  // namespace

Http::~Http() {
    // a request that ends unanswered or uncached leaves no key for a later object
    // that happens to get the same address
    sm_cacheKeyList.with([this](auto& keys) { keys.erase(this); });
}

void Http::setServiceBaseUrl(const std::string& url) {
    serviceBase().set(url);
}

std::string Http::serviceBaseUrl() {
    return serviceBase().get();
}

void Http::setClock(std::function<long()> clock) {
    clockFunction().set(std::move(clock));
}

long Http::now() {
    std::function<long()> clock = clockFunction().get();
    return clock ? clock() : long(std::time(nullptr));
}

std::string Http::parseParameter(const Parameters* parameters) {
    std::string text;
    if (parameters == nullptr) {
        return text;
    }
    bool first = true;
    for (const auto& [name, value] : *parameters) {
        if (!first) {
            text += "&";
        }
        text += name;
        text += "=";
        text += value;
        first = false;
    }
    return text;
}

std::string Http::cacheKey(const std::string& url, const Parameters* parameters) {
    return strToSqlStr(url) + parseParameter(parameters);
}

DataWebServiceDataCacheInfo Http::GetCache(const std::string& url, const Parameters* parameters) {
    const std::string key = cacheKey(url, parameters);
    engine::logf(engine::LogPriority::Error, "main", "---------> t_cacheKey : %s \n",
                 loggableKey(url, parameters).c_str());
    return DataTableWebServiceDataCache::instance()->find(key);
}

std::string Http::tokenFor(const std::string& url) {
    if (!net::sameOrigin(url, serviceBaseUrl())) {
        return "";
    }
    return token.get();
}

Http* Http::Get(const std::string& url, const Parameters* parameters, SuccessCallBack success,
                FinalCallBack final, bool useCache) {
    return request(false, url, parameters, std::move(success), std::move(final), useCache);
}

Http* Http::Post(const std::string& url, const Parameters* parameters, SuccessCallBack success,
                 FinalCallBack final, bool useCache) {
    return request(true, url, parameters, std::move(success), std::move(final), useCache);
}

Http* Http::request(bool post, const std::string& url, const Parameters* parameters,
                    SuccessCallBack success, FinalCallBack final, bool useCache) {
    ensureHostCallbacks();
    const std::string key = cacheKey(url, parameters);

    if (useCache) {
        DataWebServiceDataCacheInfo cached = GetCache(url, parameters);
        if (!cached.id.empty() &&
            (now() - cached.date < kCacheLifetimeSeconds || !usableNetwork())) {
            std::shared_ptr<Http> hit(new Http);
            Http* answer = hit.get();
            net::WorkerThreads::start([hit, success = std::move(success),
                                       text = storedAnswerText(std::move(cached.res))] {
                if (success) {
                    success(hit.get(), text);
                }
            });
            return answer;
        }
    }

    std::shared_ptr<Http> object(new Http);
    Http* answer = object.get();
    object->m_successCallBack = std::move(success);
    object->m_finalCallBack = std::move(final);
    // only a request that may be served from the cache leaves its answer there
    if (useCache) {
        sm_cacheKeyList.with([&](auto& keys) { keys[answer] = key; });
    }
    const std::string id = createUUID();

    // on the wire each name and value is escaped, so that none can add a field of its own;
    // the cache key keeps the plain text, under which stored answers are found
    std::string sentUrl = url;
    if (!post && parameters != nullptr) {
        sentUrl += url.find('?') != std::string::npos ? "&" : "?";
        sentUrl += net::UrlEncoding::query(*parameters);
    }
    const std::string formBody =
        post && parameters != nullptr ? net::UrlEncoding::form(*parameters) : std::string();

    net::PendingRequests::Entry entry;
    entry.answered = [object](const std::string&, const std::string&, const std::string& body) {
        object->_cacheResponse(body);
        if (object->m_successCallBack) {
            object->m_successCallBack(object.get(), body);
        }
    };
    entry.failed = [object](const std::string&, const std::string&, const std::string& body) {
        if (object->m_finalCallBack) {
            object->m_finalCallBack(object.get(), body);
        }
    };
    net::PendingRequests::add(id, std::move(entry));
    object.reset();  // the registry holds it from here

    const std::string sentToken = tokenFor(url);
    const bool sent =
        post ? hostHttpPost(url, formBody, sentToken, id) : hostHttpGet(sentUrl, sentToken, id);
    if (!sent) {
        // no host will answer this one: it ends as a failed request, so nobody waits on it
        HttpResponse(0, id, "", "");
    }
    return answer;
}

void Http::HttpResponse(int state, const std::string& id, const std::string& second,
                        const std::string& body) {
    std::optional<net::PendingRequests::Entry> entry = net::PendingRequests::take(id);
    if (!entry) {
        return;
    }
    engine::logf(engine::LogPriority::Error, "main", "---------------> p_state: %d", state);
    net::PendingRequest::Function picked =
        state != 0 ? std::move(entry->answered) : std::move(entry->failed);
    entry.reset();
    net::WorkerThreads::start(
        [picked = std::move(picked), id, second, body] { picked(id, second, body); });
}

bool Http::_cacheResponse(const std::string& answer) {
    const net::ServiceEnvelope envelope(answer);
    if (!envelope.object() || !envelope.hasSuccess()) {
        return false;
    }
    if (envelope.success()) {
        std::optional<std::string> key =
            sm_cacheKeyList.with([this](auto& keys) -> std::optional<std::string> {
                auto found = keys.find(this);
                if (found == keys.end()) {
                    return std::nullopt;
                }
                std::string taken = std::move(found->second);
                keys.erase(found);
                return taken;
            });
        if (!key) {
            return false;
        }
        return storeAnswer(*key, answer);
    }
    if (envelope.code() == kTokenExpiredCode) {
        engine::Director::getInstance()->getScheduler()->performFunctionInMainThread(
            [] { signOut(); });
    }
    return false;
}

bool Http::storeAnswer(const std::string& key, const std::string& answer) {
    auto held = cacheRowLocks().lock(key);
    auto* cache = DataTableWebServiceDataCache::instance();
    // The answer as it came: the quote placeholder that older builds stored for each quote
    // costs 35 bytes a quote and reads back the same (a placeholder in the answer itself
    // becomes a quote either way), and the values are bound, so no quote needs escaping.
    DataWebServiceDataCacheInfo record(createUUID(), key, answer, now());
    DataWebServiceDataCacheInfo stored = cache->find(key);
    if (!stored.id.empty()) {
        return cache->update(record);
    }
    // find answers nothing while two rows hold the key, which would hide it for good: start afresh
    cache->remove(key);
    return cache->insert(record);
}

void Http::signOut() {
    DataTableUser::instance()->logout();
    token.set("");
    AppRoutes::current().openLoginScene();
}

// Downloads.

std::mutex& Http::sm_downloadMutex = *new std::mutex;
std::map<std::string, Http*>& Http::sm_downloadTaskList = *new std::map<std::string, Http*>;

namespace {

// stale records are removed one by one; a table that will not let go stops the loop
constexpr int kMostStaleRecords = 16;

bool fileOnDisk(const std::string& path) {
    return engine::FileUtils::getInstance()->isFileExist(path);
}

std::string downloadSuffix(const std::string& url, const std::string& defaultSuffix) {
    std::vector<std::string> pieces = split(split(url, "/").back(), ".");
    return pieces.size() >= 2 ? pieces.back() : defaultSuffix;
}

// the look-up of a URL's record and the insert of a new one must not interleave for one URL
net::KeyedMutex& sourceUrlLocks() {
    static auto* locks = new net::KeyedMutex;
    return *locks;
}

std::string lowered(std::string text) {
    for (char& c : text) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string fileDigest(const std::string& path) {
    WS_TOOLS::md5 digest;
    std::ifstream in(path, std::ios::binary);
    digest.update(in);
    digest.final();
    return digest.toString();
}

// the app's files are its own, as in a phone's private storage
void makePrivate(const std::string& path) {
    std::error_code ignored;
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace, ignored);
}

void removeFile(const std::string& path) {
    if (fileOnDisk(path)) {
        engine::FileUtils::getInstance()->removeFile(path);
    }
}

DataFileInfo downloadRecord(const std::string& taskId, const std::string& url,
                            const std::string& localPath) {
    DataFileInfo record;
    record.fileId = taskId;
    record.sourceUrl = url;
    record.fileName = split(localPath, "/").back();
    return record;
}

}  // namespace

bool Http::md5Matches(const std::string& digest, const std::string& expectedMd5) {
    // a text that is no MD5 digest tells nothing about the file
    if (expectedMd5.size() != 32) {
        return true;
    }
    for (char c : expectedMd5) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return true;
        }
    }
    return lowered(digest) == lowered(expectedMd5);
}

void Http::trackDownload(const std::string& taskId, Http* download) {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    sm_downloadTaskList[taskId] = download;
}

void Http::untrackDownload(const std::string& taskId) {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    sm_downloadTaskList.erase(taskId);
}

size_t Http::runningDownloads() {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    return sm_downloadTaskList.size();
}

Http* Http::DownloadFile(const std::string& sourceUrl, const std::string& defaultSuffix,
                         DownloadSuccessCallBack success, DownloadFinalCallBack final,
                         DownloadProgressCallBack progress, const std::string& expectedMd5) {
    ensureHostCallbacks();
    const DataTableFile* files = DataTableFile::instance();
    for (int attempt = 0; attempt < kMostStaleRecords; ++attempt) {
        DataFileInfo recorded = files->findBySourceUrl(sourceUrl);
        if (recorded.fileId.empty()) {
            break;
        }
        if (!recorded.fileName.empty() && fileOnDisk(fullFilePath(recorded.fileName)) &&
            md5Matches(recorded.fileMd5, expectedMd5)) {
            if (success) {
                success(nullptr, recorded);
            }
            return nullptr;
        }
        // the file has gone, or is not the one the service names: its record would keep
        // shadowing the new download
        if (!files->remove(recorded)) {
            break;
        }
    }

    std::shared_ptr<Http> object(new Http);
    Http* answer = object.get();
    object->m_downloadSuccessCallBack = std::move(success);
    object->m_downloadFinalCallBack = std::move(final);
    object->m_downloadProgressCallBack = std::move(progress);

    const std::string taskId = createUUID();
    const std::string localPath =
        fullFilePath(taskId + "." + downloadSuffix(sourceUrl, defaultSuffix));

    net::PendingDownloads::Entry entry;
    entry.end = [object, sourceUrl, localPath, expectedMd5](const std::string& id) {
        DataFileInfo record = downloadRecord(id, sourceUrl, localPath);
        if (fileOnDisk(localPath)) {
            makePrivate(localPath);
            record.fileMd5 = fileDigest(localPath);
        }
        // a file cut short (a connection closed early without a length) or not the one the
        // service names is no download: nothing is recorded, and the next ask fetches again
        if (!md5Matches(record.fileMd5, expectedMd5)) {
            engine::logf(engine::LogPriority::Error, "main",
                         "---------> download md5 differs: %s %s \n", id.c_str(),
                         record.fileMd5.c_str());
            removeFile(localPath);
            DataFileInfo failed = downloadRecord(id, sourceUrl, localPath);
            if (object->m_downloadFinalCallBack) {
                object->m_downloadFinalCallBack(object.get(), failed);
            }
            untrackDownload(id);
            return;
        }
        bool recorded = false;
        {
            auto held = sourceUrlLocks().lock(sourceUrl);
            const DataTableFile* table = DataTableFile::instance();
            const DataFileInfo earlier = table->findBySourceUrl(sourceUrl);
            if (!earlier.fileId.empty() && earlier.fileName != record.fileName &&
                !earlier.fileName.empty() && fileOnDisk(fullFilePath(earlier.fileName)) &&
                md5Matches(earlier.fileMd5, expectedMd5)) {
                // another download of the URL finished first: one URL, one record
                removeFile(localPath);
                record = earlier;
                recorded = true;
            } else {
                if (!earlier.fileId.empty()) {
                    table->remove(earlier);
                }
                recorded = table->insert(record);
            }
        }
        if (recorded) {
            if (object->m_downloadSuccessCallBack) {
                object->m_downloadSuccessCallBack(object.get(), record);
            }
        } else if (object->m_downloadFinalCallBack) {
            object->m_downloadFinalCallBack(object.get(), record);
        }
        BaseScene::refreshActivityScene(record);
        untrackDownload(id);
    };
    entry.final = [object, sourceUrl, localPath](const std::string& id,
                                                 const std::string& message) {
        engine::logf(engine::LogPriority::Error, "main", "---------> download final: %s %s \n",
                     id.c_str(), message.c_str());
        // whatever a failed transfer left behind is no file of ours
        removeFile(localPath);
        DataFileInfo record = downloadRecord(id, sourceUrl, localPath);
        if (object->m_downloadFinalCallBack) {
            object->m_downloadFinalCallBack(object.get(), record);
        }
        untrackDownload(id);
    };

    trackDownload(taskId, answer);
    net::PendingDownloads::add(taskId, std::move(entry));
    object.reset();  // the registry holds it from here
    if (!hostHttpDownload(taskId, sourceUrl, localPath)) {
        // no host will report on this one: it ends as a failed download
        HttpDownloadFinal(taskId, "the host did not take the download");
    }
    return answer;
}

// Start and progress reports change nothing: a download's progress callback stays
// stored and is never called, so a report needs no worker of its own either.
void Http::HttpDownloadStart(const std::string&, int) {}

void Http::HttpDownloadRate(const std::string&, float) {}

void Http::HttpDownloadEnd(const std::string& id) {
    std::optional<net::PendingDownloads::Entry> entry = net::PendingDownloads::take(id);
    if (!entry) {
        return;
    }
    net::WorkerThreads::start([end = std::move(entry->end), id] { end(id); });
}

void Http::HttpDownloadFinal(const std::string& id, const std::string& message) {
    std::optional<net::PendingDownloads::Entry> entry = net::PendingDownloads::take(id);
    if (!entry) {
        return;
    }
    net::WorkerThreads::start(
        [final = std::move(entry->final), id, message] { final(id, message); });
}

// The host's callbacks.

void Http::registerHostCallbacks() {
    using host::NativeArguments;
    namespace natives = host::natives;
    host::registerNative(natives::kHttpResponse, [](const NativeArguments& arguments) {
        HttpResponse(arguments.integer(0), arguments.text(1), arguments.text(2), arguments.text(3));
    });
    host::registerNative(natives::kHttpDownloadStart, [](const NativeArguments& arguments) {
        HttpDownloadStart(arguments.text(0), arguments.integer(1));
    });
    host::registerNative(natives::kHttpDownloadRate, [](const NativeArguments& arguments) {
        HttpDownloadRate(arguments.text(0), arguments.real(1));
    });
    host::registerNative(natives::kHttpDownloadEnd, [](const NativeArguments& arguments) {
        HttpDownloadEnd(arguments.text(0));
    });
    host::registerNative(natives::kHttpDownloadFinal, [](const NativeArguments& arguments) {
        HttpDownloadFinal(arguments.text(0), arguments.text(1));
    });
}

void Http::ensureHostCallbacks() {
    static std::once_flag once;
    std::call_once(once, [] { registerHostCallbacks(); });
}
