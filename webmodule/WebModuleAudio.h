// The page's commands on the main thread; the download handlers on download workers, the
// end-of-audio handler where the player reports ends; stopCurrent and the inspectors on any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "store/DataFileInfo.h"

class Http;

// The audio of one web module: its files downloaded once into the file table, played through
// the app's player, and the page told when an audio it named a function for has played to its
// end. The module opened last is the current one: downloads report to it, and the card game
// stops its audio (stopCurrent) before it plays a card.
class WebModuleAudio : public std::enable_shared_from_this<WebModuleAudio> {
public:
    using AudioCallback = std::function<void(DataFileInfo)>;
    // Runs a script in the module's page; called on any thread, it hands the script over.
    using ScriptPoster = std::function<void(std::string)>;

    // A module's audio larger than this is not kept: a page names any URL it likes.
    static constexpr std::uintmax_t kMaxAudioBytes = 50 * 1024 * 1024;

    explicit WebModuleAudio(ScriptPoster post);
    ~WebModuleAudio();
    WebModuleAudio(const WebModuleAudio&) = delete;
    WebModuleAudio& operator=(const WebModuleAudio&) = delete;

    // This module's audio becomes the current one.
    void makeCurrent();
    bool isCurrent() const;
    // Leaving the module: its downloads report to nobody from now on, and it is current no more.
    void cancelDownloads();
    // It is current no more (its module goes).
    void resign();

    // Plays the file of `url`, downloading it first when needed; when it has played to its
    // end the page's function `callbackName` (if any) is called with the URL.
    void play(const std::string& url, const std::string& callbackName);
    // Makes sure the file of `url` is downloaded, once however often asked. The callback
    // gets the record: at once when the file is recorded already, else on the download's
    // worker thread.
    void load(const std::string& url, AudioCallback callback);
    void stop(const std::string& url);
    void stopAll();
    // The cached file of `url` and its record go.
    void remove(const std::string& url);

    // Stops the current module's audio and tells its page of every audio stopped.
    static void stopCurrent();

    std::vector<std::string> pendingAudioUrls() const;
    std::map<std::string, int> playingAudio() const;
    std::map<std::string, std::string> audioCallbacks() const;
    static size_t downloadsInFlight();

private:
    static std::string callText(const std::string& function, const std::string& url);
    static void onDownloadFinished(Http* request, const DataFileInfo& file);
    static void onDownloadFailed(Http* request, const DataFileInfo& file);
    static void onAudioFinished(int audioId, const std::string& filePath);

    // set once; copied under sm_downloadMutex by the handlers, which call it unlocked
    const ScriptPoster m_post;
    // the three audio maps: only under sm_downloadMutex
    std::map<std::string, AudioCallback> m_pendingAudio;
    std::map<std::string, int> m_playingAudio;
    std::map<std::string, std::string> m_audioCallbacks;

    // The current module's audio; only under sm_downloadMutex.
    static WebModuleAudio* sm_instance;
    // Downloads of a module that may still report back; only under sm_downloadMutex.
    // (never destroyed: download workers may outlive the statics at exit)
    static std::map<Http*, bool>& sm_downloadIngList;
    // not recursive: no path takes it while holding it
    static std::mutex& sm_downloadMutex;
};
