#include "net/Http.h"

#include <ctime>
#include <memory>

#include "app/AppRoutes.h"
#include "app/Helpers.h"
#include "bridge/HostCalls.h"
#include "bridge/NetWorkStateListener.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "net/KeyedMutex.h"
#include "net/LogMask.h"
#include "net/PendingRequests.h"
#include "net/ServiceEnvelope.h"
#include "net/UrlEncoding.h"
#include "net/UrlOrigin.h"
#include "net/WorkerThreads.h"
#include "settings/Settings.h"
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
