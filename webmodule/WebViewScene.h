// Main thread only, except _stopAllAudio and the audio inspectors (any thread) and the handlers
// of the service's answers, which run where those are delivered.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/BaseScene.h"
#include "base/Guarded.h"
#include "engine/core/Ref.h"
#include "store/DataFileInfo.h"
#include "webmodule/WebModuleAudio.h"

class Http;

namespace engine {
class Scene;
class Sprite;
class WebView;
}  // namespace engine

// One web learning module full screen: its pages in the web view, told who is signed in,
// and the native bridge they call through URLs of the "quillmoor://" scheme to play and
// cache audio (its WebModuleAudio), to call the web service and to leave the module.
class WebViewScene : public BaseScene {
public:
    // One web-service call of the page.
    struct WebRequestInfo {
        std::string url;
        std::string key;
        std::string successCallback;
        std::string failureCallback;
    };
    using AudioCallback = WebModuleAudio::AudioCallback;
    using SceneCreator = std::function<engine::Scene*()>;

    static constexpr std::uintmax_t kMaxAudioBytes = WebModuleAudio::kMaxAudioBytes;

    static WebViewScene* create();
    // dir: the module directory, or the card group when param (a card id) is given. Null
    // when the module cannot be built, or the group has no module.
    static WebViewScene* createWithDir(const std::string& dir, bool portrait,
                                       const std::string& param);

    // A URL as the page may write it, made absolute: "x" → "https://x", "http//x" →
    // "http://x"; one holding "://" stays as it is.
    static std::string urlRepair(const std::string& url);

    // Stops the current module's audio and tells its page of every audio stopped. Any thread.
    static void _stopAllAudio();

    ~WebViewScene() override;

    // Where "back" leads from a module opened without a card (a card's module goes back to
    // its group's card list): the opener names it, the module knows no menu above it. Unset,
    // "back" leaves the module shown.
    void setBackScene(SceneCreator creator) { m_backScene = std::move(creator); }

    bool init() override;
    virtual bool initWithDir(const std::string& dir, bool portrait, const std::string& param);
    void refreshSource(const DataFileInfo& file) override;

    // The page's commands: the whole text of one navigation to the scheme.
    void handleBridgeUrl(const std::string& url);

    // The module's audio, as WebModuleAudio's play, load, stop, stopAll and remove.
    void playAudio(const std::string& url, const std::string& callbackName);
    void loadAudio(const std::string& url, AudioCallback callback);
    void stopAudio(const std::string& url);
    void stopAllAudio();
    void deleteAudio(const std::string& url);

    // Leaving the module: the downloads of this scene report to nobody from now on, and
    // every audio stops.
    void cancelDownload();
    void destroy();

    const std::string& getDir() const { return m_dir; }
    const std::string& getBatchId() const { return m_batchId; }
    bool isBacking() const { return m_backing; }
    // Null when the scene failed to build.
    engine::WebView* getWebView() const { return m_webView; }
    engine::Sprite* getLoadingSprite() const { return m_loadingSprite; }
    std::string pageUrl() const;

    // Inspection of the audio state; any thread.
    std::vector<std::string> pendingAudioUrls() const;
    std::map<std::string, int> playingAudio() const;
    std::map<std::string, std::string> audioCallbacks() const;
    size_t requestsInFlight() const;
    static size_t downloadsInFlight();

protected:
    WebViewScene() = default;

private:
    using RequestBook = base::Guarded<std::map<Http*, WebRequestInfo>>;

    enum class Next { Command, StopUrl };

    void onPageFinished(const std::string& url);
    Next handleCommand(const std::string& command);
    void back();
    void callWebService(const std::vector<std::string>& parts);
    void startLoadingAnimation();
    std::string sheetFile() const;
    // The scene is the module shown and has not been left.
    bool isCurrentModule() const;
    // The page shown is one of the app's own or one of the service's.
    bool isOnOurPage() const;
    static void refused(const std::string& command);

    static void answerPage(const std::shared_ptr<RequestBook>& requests,
                           const engine::WeakPtr<WebViewScene>& scene, Http* request,
                           const std::string& answer, bool succeeded);
    // Evaluated on the main thread while the scene is still the module shown.
    static void postScript(const engine::WeakPtr<WebViewScene>& scene, std::string script);

    bool m_backing = false;
    engine::WebView* m_webView = nullptr;
    std::string m_dir;
    std::string m_batchId;
    bool m_portrait = false;
    bool m_firstLoad = true;
    std::string m_param;
    // shared with the answer handlers, which may run after the scene has gone
    std::shared_ptr<RequestBook> m_requests = std::make_shared<RequestBook>();
    // made in init(); shared with the main-thread step that plays a downloaded file
    std::shared_ptr<WebModuleAudio> m_audio;
    engine::Sprite* m_loadingSprite = nullptr;
    engine::WeakPtr<WebViewScene> m_self;
    SceneCreator m_backScene;
};
