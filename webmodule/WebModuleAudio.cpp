/*
 * Plays, stops and downloads the audio a web page names by URL, and calls back into the page when
 * one ends. A play whose file is not on disk starts a download; its worker passes the record to
 * the main thread, which plays again. The static handlers reach a module only through sm_instance,
 * so makeCurrent has to come before downloads and ends can report to it. One static mutex guards
 * that pointer, the download list and the three maps; player calls, callbacks and page scripts run
 * with it released.
 */
#include "webmodule/WebModuleAudio.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "app/Helpers.h"
#include "bridge/PhoneStateListener.h"
#include "bridge/PlayAudio.h"
#include "bridge/PlayManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "net/Http.h"
#include "store/DataTableFile.h"
#include "webmodule/WebModulePages.h"

namespace {

// A record whose file has gone from disk counts as none: the download brings the file back.
bool isRecorded(const DataFileInfo& file) {
    // Id and name are tested first, so a record without a name never reaches the disk look-up.
    return !file.fileId.empty() && !file.fileName.empty() &&
           engine::FileUtils::getInstance()->isFileExist(fullFilePath(file.fileName));
}

// A downloaded file past the size a module's audio may have.
bool isOversized(const DataFileInfo& file) {
    std::error_code error;
    // This overload reports trouble through `error` instead of throwing. A size that cannot be
    // read counts as not oversized; exactly 52428800 bytes still passes, one byte more does not.
    const std::uintmax_t size = std::filesystem::file_size(fullFilePath(file.fileName), error);
    return !error && size > WebModuleAudio::kMaxAudioBytes;
}

}  // namespace

// Not owned. Null until a makeCurrent, and again once that module resigns, cancels its downloads
// or is destroyed.
WebModuleAudio* WebModuleAudio::sm_instance = nullptr;
// Being a key is what counts: the handlers ignore a request they do not find here. The value is
// only ever set to true.
std::map<Http*, bool>& WebModuleAudio::sm_downloadIngList = *new std::map<Http*, bool>;
std::mutex& WebModuleAudio::sm_downloadMutex = *new std::mutex;

WebModuleAudio::WebModuleAudio(ScriptPoster post) : m_post(std::move(post)) {}

WebModuleAudio::~WebModuleAudio() {
    // Done while the maps still exist, so a static handler never follows sm_instance into a
    // destroyed module.
    resign();
}

void WebModuleAudio::makeCurrent() {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    // The module that was current is not told; it can find out through isCurrent.
    sm_instance = this;
}

bool WebModuleAudio::isCurrent() const {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    return sm_instance == this;
}

void WebModuleAudio::resign() {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    // When module B became current before module A goes, A must leave B's pointer alone.
    if (sm_instance == this) {
        sm_instance = nullptr;
    }
}

void WebModuleAudio::cancelDownloads() {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    m_pendingAudio.clear();
    // With the list empty, a handler that comes later does not find its request and returns
    // without touching a module. Audio already playing is not stopped here.
    sm_downloadIngList.clear();
    if (sm_instance == this) {
        sm_instance = nullptr;
    }
}

// The function name is pasted in as it stands, so it must be fit for a script; only the URL is
// quoted. An empty name leaves just the URL in parentheses, a script expression that does nothing.
std::string WebModuleAudio::callText(const std::string& function, const std::string& url) {
    return function + "(" + WebModulePages::quoted(url) + ");";
}

// May run twice for one request: the first pass finds no file, notes the callback name and calls
// load; the second, queued on the main thread after the download, finds the file and plays it.
void WebModuleAudio::play(const std::string& url, const std::string& callbackName) {
    // Outside the idle state the request is dropped, not queued. The second pass tests this again,
    // so a phone call that began during the download keeps the audio silent.
    if (getPhoneState() != PhoneStateListener::PhoneIdle) {
        return;
    }
    const DataFileInfo file = DataTableFile::instance()->findBySourceUrl(url);
    if (isRecorded(file)) {
        std::optional<int> previous;
        {
            // Playing a URL again replaces its earlier run. The old entry goes before the player
            // is stopped, so an end reported for the old id matches nothing and calls no page
            // function.
            std::lock_guard<std::mutex> lock(sm_downloadMutex);
            auto found = m_playingAudio.find(url);
            if (found != m_playingAudio.end()) {
                previous = found->second;
                m_playingAudio.erase(found);
            }
        }
        if (previous) {
            PlayAudio::stop(*previous);
        }
        const int audioId = PlayAudio::play(file.fileName);
        if (audioId == engine::AudioEngine::kInvalidAudioId) {
            // nothing plays, so nothing will end: the page's function would never be called
            engine::log(engine::LogPriority::Error, "main",
                        "---------> cannot play the audio of " + url);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(sm_downloadMutex);
            m_playingAudio[file.sourceUrl] = audioId;
            // The pass after a download comes with an empty name; skipping it keeps the name the
            // first pass stored.
            if (!callbackName.empty()) {
                m_audioCallbacks[file.sourceUrl] = callbackName;
            }
        }
        // Registered only after the entry is written, because onAudioFinished finds the URL by
        // this id.
        PlayManager::Manage(audioId, &WebModuleAudio::onAudioFinished);
        return;
    }

    {
        std::lock_guard<std::mutex> lock(sm_downloadMutex);
        // Stored even when empty: that replaces a name left by an earlier play of this URL, and an
        // empty name means no call at the end.
        m_audioCallbacks[url] = callbackName;
    }
    // Weak, so a running download does not keep the module alive. The module must be owned by a
    // shared_ptr, or this is empty and nothing plays after the download.
    std::weak_ptr<WebModuleAudio> self = weak_from_this();
    load(url, [self](DataFileInfo downloaded) {
        // the download's worker thread: the module is reached on the main thread only
        engine::Director::getInstance()->getScheduler()->performFunctionInMainThread(
            [self, downloaded] {
                std::shared_ptr<WebModuleAudio> audio = self.lock();
                // The module may have been left or replaced between the end of the download and
                // this turn of the main thread.
                if (audio != nullptr && audio->isCurrent()) {
                    audio->play(downloaded.sourceUrl, "");
                }
            });
    });
}

void WebModuleAudio::load(const std::string& url, AudioCallback callback) {
    const DataFileInfo file = DataTableFile::instance()->findBySourceUrl(url);
    if (isRecorded(file)) {
        if (callback) {
            callback(file);
        }
        return;
    }

    AudioCallback answeredCallback;
    std::optional<DataFileInfo> answeredFile;
    {
        std::lock_guard<std::mutex> lock(sm_downloadMutex);
        // A URL already pending starts no second download, and the callback stored first stays.
        if (m_pendingAudio.count(url) != 0) {
            return;
        }
        m_pendingAudio[url] = std::move(callback);
        // a file recorded since the look-up above is answered at once, on this thread and
        // under this lock: it is taken over here, never by the handler
        auto atOnce = std::make_shared<std::optional<DataFileInfo>>();
        // The lock is held across the start: a worker that finishes quickly waits in its handler
        // until the request is in sm_downloadIngList. Otherwise it would find no entry and its
        // result would be dropped.
        Http* request = Http::DownloadFile(
            url, "",
            [atOnce](Http* download, DataFileInfo downloaded) {
                // Going on to onDownloadFinished here would lock the mutex this thread already
                // holds.
                if (download == nullptr) {
                    *atOnce = std::move(downloaded);
                    return;
                }
                onDownloadFinished(download, downloaded);
            },
            [](Http* download, DataFileInfo failed) { onDownloadFailed(download, failed); },
            nullptr);
        if (request != nullptr) {
            sm_downloadIngList[request] = true;
        } else {
            // No request, so no handler will come to clear the pending entry. It is removed here,
            // whether or not a record was answered, so that a later load can try again.
            auto pending = m_pendingAudio.find(url);
            if (pending != m_pendingAudio.end()) {
                answeredCallback = std::move(pending->second);
                m_pendingAudio.erase(pending);
            }
            answeredFile = *atOnce;
        }
    }
    // Called after the lock's scope, since a callback may come back into this class and take the
    // mutex.
    if (answeredFile && answeredCallback) {
        answeredCallback(*answeredFile);
    }
}

void WebModuleAudio::onDownloadFinished(Http* request, const DataFileInfo& file) {
    if (isOversized(file)) {
        // neither kept nor played: the file and its record go, as after a failed download
        engine::log(engine::LogPriority::Error, "main",
                    "---------> a module's audio is larger than " + std::to_string(kMaxAudioBytes) +
                        " bytes; not kept");
        DataTableFile::instance()->remove(file);
        // Takes the mutex itself, so it is called before this method locks. It clears the request
        // and the pending entry, and the waiting callback is not called.
        onDownloadFailed(request, file);
        return;
    }
    AudioCallback callback;
    {
        std::lock_guard<std::mutex> lock(sm_downloadMutex);
        auto found = sm_downloadIngList.find(request);
        if (found == sm_downloadIngList.end()) {
            return;  // the module was left; the file stays recorded
        }
        sm_downloadIngList.erase(found);
        if (sm_instance != nullptr) {
            // The callback is looked up by URL in the module current now. After a stop of that URL
            // there is none, and the file is simply kept.
            auto pending = sm_instance->m_pendingAudio.find(file.sourceUrl);
            if (pending != sm_instance->m_pendingAudio.end()) {
                callback = std::move(pending->second);
                sm_instance->m_pendingAudio.erase(pending);
            }
        }
    }
    if (callback) {
        callback(file);
    }
}

void WebModuleAudio::onDownloadFailed(Http* request, const DataFileInfo& file) {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    auto found = sm_downloadIngList.find(request);
    if (found == sm_downloadIngList.end()) {
        return;
    }
    sm_downloadIngList.erase(found);
    if (sm_instance != nullptr) {
        // The callback goes without being called, so a play waiting for it stays silent. With the
        // entry gone, a later load starts a new download.
        sm_instance->m_pendingAudio.erase(file.sourceUrl);
    }
}

void WebModuleAudio::onAudioFinished(int audioId, const std::string&) {
    std::string script;
    ScriptPoster post;
    {
        std::lock_guard<std::mutex> lock(sm_downloadMutex);
        if (sm_instance == nullptr) {
            return;
        }
        std::map<std::string, int>& playing = sm_instance->m_playingAudio;
        auto entry = playing.begin();
        // The map leads from URL to id but the player reports an id, so the entries are searched
        // one by one.
        while (entry != playing.end() && entry->second != audioId) {
            ++entry;
        }
        // An id that is not listed was stopped or replaced, or is not this module's; the page
        // hears nothing of it.
        if (entry == playing.end()) {
            return;
        }
        std::map<std::string, std::string>& callbacks = sm_instance->m_audioCallbacks;
        auto named = callbacks.find(entry->first);
        if (named != callbacks.end() && !named->second.empty()) {
            // Built before the two erases, as it reads the name from one entry and the URL from
            // the other. The name serves for one end only.
            script = callText(named->second, entry->first);
            callbacks.erase(named);
        }
        playing.erase(entry);
        post = sm_instance->m_post;
    }
    // handed over even on the main thread: this runs under the player's manager lock, and a
    // page's answer may stop all audio
    if (!script.empty() && post) {
        post(std::move(script));
    }
}

void WebModuleAudio::stop(const std::string& url) {
    std::optional<int> stopped;
    {
        std::lock_guard<std::mutex> lock(sm_downloadMutex);
        auto found = m_playingAudio.find(url);
        if (found != m_playingAudio.end()) {
            stopped = found->second;
            // With the entry gone, an end reported for this id finds no match, so the page is not
            // told of a stop it asked for.
            m_playingAudio.erase(found);
        }
        // a download already running still completes and records its file
        m_pendingAudio.erase(url);
    }
    if (stopped) {
        PlayAudio::stop(*stopped);
    }
}

void WebModuleAudio::stopAll() {
    // Called before the mutex is taken, because onAudioFinished needs that mutex too.
    PlayManager::StopAll();
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    m_playingAudio.clear();
    m_pendingAudio.clear();
}

void WebModuleAudio::stopCurrent() {
    std::vector<int> stopped;
    std::string script;
    ScriptPoster post;
    {
        std::lock_guard<std::mutex> lock(sm_downloadMutex);
        if (sm_instance == nullptr) {
            return;
        }
        // Cleared even when nothing plays: a download that finishes later then finds no callback
        // and starts no audio.
        sm_instance->m_pendingAudio.clear();
        if (sm_instance->m_playingAudio.empty()) {
            return;
        }
        const std::map<std::string, std::string>& callbacks = sm_instance->m_audioCallbacks;
        // One script carries a call for each audio: two playing URLs give two calls, in the order
        // of the URLs.
        for (const auto& [url, audioId] : sm_instance->m_playingAudio) {
            stopped.push_back(audioId);
            auto named = callbacks.find(url);
            script += callText(named != callbacks.end() ? named->second : std::string(), url);
        }
        sm_instance->m_audioCallbacks.clear();
        // Emptied before the player is stopped, so an end reported by those stops does not tell
        // the page a second time.
        sm_instance->m_playingAudio.clear();
        post = sm_instance->m_post;
    }
    // stopped outside the lock: the player may be reporting an end that waits for it
    for (int audioId : stopped) {
        PlayAudio::stop(audioId);
    }
    if (post) {
        post(std::move(script));
    }
}

void WebModuleAudio::remove(const std::string& url) {
    // a record whose file has gone goes too
    const DataFileInfo file = DataTableFile::instance()->findBySourceUrl(url);
    if (!file.fileId.empty()) {
        DataTableFile::instance()->remove(file);
    }
}

std::vector<std::string> WebModuleAudio::pendingAudioUrls() const {
    // The inspectors return copies made under the lock, so a caller can walk them while workers
    // change the maps.
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    std::vector<std::string> urls;
    for (const auto& entry : m_pendingAudio) {
        urls.push_back(entry.first);
    }
    return urls;
}

std::map<std::string, int> WebModuleAudio::playingAudio() const {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    return m_playingAudio;
}

std::map<std::string, std::string> WebModuleAudio::audioCallbacks() const {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    return m_audioCallbacks;
}

size_t WebModuleAudio::downloadsInFlight() {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    // Counts the downloads of all modules, as the list is static. After cancelDownloads it is zero
    // even if transfers are still running.
    return sm_downloadIngList.size();
}
