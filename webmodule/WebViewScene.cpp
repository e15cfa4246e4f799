/*
 * Runs a web module as a scene: a native loading sprite plays until the first page finishes, then
 * the web view fades in over it. Setup takes two steps, init() for the audio object and
 * initWithDir() for the directory, sprite and view, and the rest relies on both having run. Page
 * requests arrive as bridge URLs, are split into commands by handleBridgeUrl and dispatched by
 * handleCommand. Replies travel the other way through postScript, which moves to the main thread
 * and checks again that the module and page still apply. The m_backing flag, the weak m_self and
 * the shared request book keep late answers from reaching a scene that was left or destroyed.
 */
#include "webmodule/WebViewScene.h"

#include <optional>

#include "app/AppOrientation.h"
#include "app/Helpers.h"
#include "cardgame/WumbleCardListScene.h"
#include "engine/actions/ActionFloat.h"
#include "engine/actions/Animate.h"
#include "engine/actions/Animation.h"
#include "engine/actions/RepeatForever.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/textures/SpriteFrameCache.h"
#include "engine/ui/WebView.h"
#include "net/Http.h"
#include "webmodule/WebModulePages.h"

namespace {

// 25 frames of 0.04 s make one loop of the loading animation last 1 second. The sheet's frames are
// looked up by number up to this count.
constexpr int kLoadingFrames = 25;
constexpr float kLoadingFrameSeconds = 0.04f;
constexpr float kFadeInSeconds = 0.2f;

}  // namespace

WebViewScene* WebViewScene::create() {
    auto* scene = new WebViewScene();
    return engine::finishCreate(scene, scene->init());
}

// create() has already run init() here, so m_audio exists before initWithDir does its work, and a
// failure in either step yields null.
WebViewScene* WebViewScene::createWithDir(const std::string& dir, bool portrait,
                                          const std::string& param) {
    WebViewScene* scene = create();
    if (scene == nullptr) {
        return nullptr;
    }
    if (!scene->initWithDir(dir, portrait, param)) {
        // create() gave it to the autorelease pool, which lets it go at the end of the frame
        return nullptr;
    }
    return scene;
}

WebViewScene::~WebViewScene() {
    // first: the handlers of ended audio reach the scene through the current audio
    if (m_audio != nullptr) {
        m_audio->resign();
    }
    // The view is still null when initWithDir gave up early or was not called. Both handlers
    // capture a plain this, so they are cleared here lest a view that outlives the scene call into
    // freed memory.
    if (m_webView != nullptr) {
        m_webView->setOnDidFinishLoading(nullptr);
        m_webView->setOnJSCallback(nullptr);
    }
}

bool WebViewScene::init() {
    m_backing = false;
    m_firstLoad = true;
    // The audio object belongs to the scene, so its callback holds only a weak pointer: a strong
    // one would form a cycle and keep both alive.
    m_self = engine::WeakPtr<WebViewScene>(this);
    engine::WeakPtr<WebViewScene> self = m_self;
    m_audio = std::make_shared<WebModuleAudio>(
        [self](std::string script) { postScript(self, std::move(script)); });
    m_audio->makeCurrent();
    return true;
}

// The meaning of dir depends on param. Without a param, dir is the module directory itself and
// m_batchId stays empty. With one, dir is a card group: it is kept in m_batchId, and m_dir takes
// the directory found for it. Both must be settled before startLoadingAnimation() and pageUrl(),
// which read them.
bool WebViewScene::initWithDir(const std::string& dir, bool portrait, const std::string& param) {
    m_portrait = portrait;
    m_dir = dir;
    m_param = param;
    m_batchId.clear();
    if (!param.empty()) {
        m_batchId = dir;
        std::optional<WebModulePages::ModuleDirectory> module =
            WebModulePages::directoryForGroup(dir);
        if (!module) {
            engine::log(engine::LogPriority::Error, "main",
                        "---------> no web module for the card group " + dir);
            return false;
        }
        m_dir = module->directory;
    }
    if (!BaseScene::init()) {
        return false;
    }

    engine::Director* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const engine::Vec2 centre(origin.x + visible.width / 2, origin.y + visible.height / 2);

    m_loadingSprite = engine::Sprite::create();
    m_loadingSprite->setPosition(centre);
    m_loadingSprite->setScale(adaptation(engine::Vec2(1920, 1080)));
    addChild(m_loadingSprite);
    startLoadingAnimation();

    m_webView = engine::WebView::create();
    m_webView->setContentSize(visible);
    m_webView->setPosition(centre);
    m_webView->loadURL(pageUrl());
    m_webView->setJavascriptInterfaceScheme(WebModulePages::kScheme);
    m_webView->setBounces(false);
    m_webView->setOnDidFinishLoading(
        [this](engine::WebView*, const std::string& url) { onPageFinished(url); });
    m_webView->setOnJSCallback(
        [this](engine::WebView*, const std::string& url) { handleBridgeUrl(url); });
    // The view is added after the sprite and so lies over it. Zero opacity lets the loading
    // animation show through until onPageFinished fades the view in.
    m_webView->setOpacity(0);
    addChild(m_webView);
    return true;
}

void WebViewScene::refreshSource(const DataFileInfo&) {}

// Loading and removing the sheet both use this path, so m_dir must not change between
// startLoadingAnimation() and destroy(). A directory "abc" gives "Web/abc.plist".
std::string WebViewScene::sheetFile() const {
    return "Web/" + m_dir + ".plist";
}

std::string WebViewScene::pageUrl() const {
    if (m_param.empty()) {
        return WebModulePages::indexPageUrl(m_dir);
    }
    // The group is looked up again because m_dir keeps only the directory, while the detail page
    // needs the whole ModuleDirectory. A group without a module gives an empty URL.
    std::optional<WebModulePages::ModuleDirectory> module =
        WebModulePages::directoryForGroup(m_batchId);
    return module ? WebModulePages::detailPageUrl(*module, m_param) : std::string();
}

// The sheet is optional: without it the sprite stays in the scene with no animation, and loading
// goes on as usual.
void WebViewScene::startLoadingAnimation() {
    const std::string sheet = sheetFile();
    if (!engine::FileUtils::getInstance()->isFileExist(sheet)) {
        return;
    }
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithFile(sheet);
    std::vector<engine::SpriteFrame*> frames;
    // Frame names count from 1, so the loop runs from Frame_1.png to Frame_25.png inclusive.
    for (int n = 1; n <= kLoadingFrames; ++n) {
        frames.push_back(cache->getSpriteFrameByName("Frame_" + std::to_string(n) + ".png"));
    }
    engine::Animation* animation =
        engine::Animation::createWithSpriteFrames(frames, kLoadingFrameSeconds);
    if (animation->getFrames().empty()) {
        return;
    }
    m_loadingSprite->runAction(engine::RepeatForever::create(engine::Animate::create(animation)));
}

// Runs for each finished load, not just the first. The globals are injected every time because a
// newly loaded page starts with a fresh script environment; the fade happens once.
void WebViewScene::onPageFinished(const std::string& url) {
    const std::string base = Http::serviceBaseUrl();
    // a page from anywhere else learns neither the token nor where the service is; the view
    // may already be on its way to such a page when an earlier one reports its end
    if (WebModulePages::isTrustedPage(url, base) && isOnOurPage()) {
        m_webView->evaluateJS(WebModulePages::injectedGlobals(base, Http::token.get()));
    }
    if (m_firstLoad) {
        m_webView->setOpacity(0);
        engine::WebView* view = m_webView;
        // The action runs on the view itself and captures the view instead of the scene, so it
        // needs nothing from the scene while it plays.
        view->runAction(engine::ActionFloat::create(
            kFadeInSeconds, 0, 1, [view](float value) { view->setOpacity(value); }));
        m_firstLoad = false;
    }
    // Removing the sprite drops its parent's reference, so the pointer is cleared at once; later
    // page loads then skip this block.
    if (m_loadingSprite != nullptr && m_loadingSprite->isRunning()) {
        m_loadingSprite->stopAllActions();
        m_loadingSprite->removeFromParent();
        m_loadingSprite = nullptr;
    }
}

std::string WebViewScene::urlRepair(const std::string& url) {
    return WebModulePages::urlRepair(url);
}

void WebViewScene::handleBridgeUrl(const std::string& url) {
    const std::optional<std::vector<std::string>> commands = WebModulePages::bridgeCommands(url);
    if (!commands) {
        return;
    }
    // a page from elsewhere may only leave the module
    const bool ourPage = isOnOurPage();
    // One URL may carry several commands, run in order. The page was judged once before the loop,
    // so the result holds for the whole URL. StopUrl drops the remaining commands, while Command
    // moves on to the next.
    for (const std::string& command : *commands) {
        if (!ourPage && command != "back") {
            continue;
        }
        if (handleCommand(command) == Next::StopUrl) {
            return;
        }
    }
}

// Asks the view for its address at the moment of the call, so the answer can differ between two
// calls as the page navigates. Without a view the answer is no.
bool WebViewScene::isOnOurPage() const {
    return m_webView != nullptr &&
           WebModulePages::isTrustedPage(m_webView->getCurrentURL(), Http::serviceBaseUrl());
}

WebViewScene::Next WebViewScene::handleCommand(const std::string& command) {
    // a module that is being left does nothing more, whatever its page still asks
    if (m_backing) {
        return Next::StopUrl;
    }
    if (command == "back") {
        back();
        return Next::Command;
    }
    if (command == "stopAllAudio") {
        stopAllAudio();
        return Next::Command;
    }

    // The count includes the command name, so loadAudio with its one URL has a count of 2.
    const std::vector<std::string> parts = WebModulePages::commandParts(command);
    const std::string& name = parts[0];
    const size_t count = parts.size();
    if (name == "loadAudio") {
        if (count != 2) {
            return Next::StopUrl;
        }
        loadAudio(urlRepair(parts[1]), nullptr);
        return Next::Command;
    }
    // Ends the URL in every case, even after a successful start, so commands placed behind
    // playAudio are not run. Counts other than 2 or 3 play nothing.
    if (name == "playAudio") {
        if (count == 3) {
            // the name is called later in a page that knows the token: a name, or nothing
            if (!parts[2].empty() && !WebModulePages::isCallbackName(parts[2])) {
                refused(name);
                return Next::StopUrl;
            }
            playAudio(urlRepair(parts[1]), parts[2]);
        } else if (count == 2) {
            playAudio(urlRepair(parts[1]), "");
        }
        return Next::StopUrl;
    }
    if (name == "stopAudio" || name == "deleteAudio") {
        if (count != 2) {
            return Next::StopUrl;
        }
        if (name == "stopAudio") {
            stopAudio(urlRepair(parts[1]));
        } else {
            deleteAudio(urlRepair(parts[1]));
        }
        return Next::Command;
    }
    // The parts are name, URL, success callback, failure callback, then parameters, so 4 is a call
    // without parameters. An unacceptable callback name skips just this call and lets later
    // commands run, unlike in playAudio.
    if (name == "Post" || name == "Get") {
        if (count < 4) {
            return Next::StopUrl;
        }
        for (size_t i = 2; i <= 3; ++i) {
            if (!parts[i].empty() && !WebModulePages::isCallbackName(parts[i])) {
                refused(name);
                return Next::Command;
            }
        }
        callWebService(parts);
        return Next::Command;
    }
    // An unknown command is ignored and does not hold up the ones after it.
    return Next::Command;
}

void WebViewScene::refused(const std::string& command) {
    // the name itself is the page's text: it stays out of the log
    engine::log(engine::LogPriority::Error, "main",
                "---------> " + command + " refused: its callback is no function name");
}

void WebViewScene::back() {
    // Set before anything else: from here isCurrentModule() is false, so scripts already queued
    // for the page are dropped, and handleCommand refuses whatever follows in the same URL.
    m_backing = true;
    if (m_portrait) {
        setAppOrientation(false);
    }
    cancelDownload();
    engine::Scene* next = nullptr;
    // The param decides the way back: a card's module returns to the list of its group, any other
    // uses the opener's creator. That creator is tested first because calling an empty
    // std::function throws.
    if (!m_param.empty()) {
        next = WumbleCardListScene::createScene(m_batchId);
    } else if (m_backScene) {
        next = m_backScene();
    }
    if (next != nullptr) {
        engine::Director::getInstance()->replaceScene(next);
    } else {
        engine::log(engine::LogPriority::Error, "main", "---------> no scene to go back to");
    }
    destroy();
}

void WebViewScene::callWebService(const std::vector<std::string>& parts) {
    const bool post = parts[0] == "Post";
    WebRequestInfo info;
    info.url = urlRepair(parts[1]);
    info.key = parts[0] + info.url;
    info.successCallback = parts[2];
    info.failureCallback = parts[3];
    Http::Parameters parameters;
    for (size_t i = 4; i < parts.size(); ++i) {
        const std::optional<std::pair<std::string, std::string>> parameter =
            WebModulePages::serviceParameter(parts[i]);
        // A part that does not parse as a parameter is left out of both the request and the key. A
        // name given twice keeps its last value in the request but appears twice in the key.
        if (!parameter) {
            continue;
        }
        const auto& [name, value] = *parameter;
        info.key += "," + name + ":" + value;
        parameters[name] = value;
    }

    std::shared_ptr<RequestBook> requests = m_requests;
    engine::WeakPtr<WebViewScene> self = m_self;
    Http::SuccessCallBack success = [requests, self](Http* request, std::string body) {
        answerPage(requests, self, request, body, true);
    };
    Http::FinalCallBack final = [requests, self](Http* request, std::string text) {
        answerPage(requests, self, request, text, false);
    };
    // held until the request is booked: an answer from the cache may come at once
    m_requests->with([&](std::map<Http*, WebRequestInfo>& book) {
        Http* request = post ? Http::Post(info.url, &parameters, success, final, true)
                             : Http::Get(info.url, &parameters, success, final, true);
        // answerPage() answers only requests found in the book, so a null result is not entered.
        if (request != nullptr) {
            book[request] = info;
        }
    });
}

// Looking up and removing the entry happen under one lock, so a request is answered at most once
// even if both handlers fire. An entry cleared by cancelDownload() is not found, and its answer is
// dropped.
void WebViewScene::answerPage(const std::shared_ptr<RequestBook>& requests,
                              const engine::WeakPtr<WebViewScene>& scene, Http* request,
                              const std::string& answer, bool succeeded) {
    std::optional<WebRequestInfo> info =
        requests->with([&](std::map<Http*, WebRequestInfo>& book) -> std::optional<WebRequestInfo> {
            auto found = book.find(request);
            if (found == book.end()) {
                return std::nullopt;
            }
            // Moved out before the erase, which destroys the map's copy.
            WebRequestInfo taken = std::move(found->second);
            book.erase(found);
            return taken;
        });
    if (!info) {
        return;
    }
    // The script has the form callback(key, answer);. An empty callback name leaves only the
    // parenthesised arguments, which call nothing.
    const std::string& function = succeeded ? info->successCallback : info->failureCallback;
    postScript(scene, function + "(" + WebModulePages::quoted(info->key) + ", " +
                          WebModulePages::answerArgument(answer) + ");");
}

// The scene is captured weakly and resolved only inside the queued function, so a script waiting
// in the queue neither keeps the scene alive nor touches one already destroyed.
void WebViewScene::postScript(const engine::WeakPtr<WebViewScene>& scene, std::string script) {
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [scene, script = std::move(script)] {
            // the page may have changed since the script was made: it runs only on ours
            WebViewScene* target = scene.get();
            if (target != nullptr && target->isCurrentModule() && target->isOnOurPage()) {
                target->m_webView->evaluateJS(script);
            }
        });
}

// m_audio is made in init(), so that must have run before this is asked.
bool WebViewScene::isCurrentModule() const {
    return !m_backing && m_audio->isCurrent();
}

// The web requests themselves are not aborted here. Emptying the book is enough to silence them,
// as answerPage() then finds no entry.
void WebViewScene::cancelDownload() {
    m_audio->cancelDownloads();
    m_requests->with([](std::map<Http*, WebRequestInfo>& book) { book.clear(); });
}

// Does not delete the scene: it stops the audio and takes the loading frames out of the shared
// sprite frame cache.
void WebViewScene::destroy() {
    stopAllAudio();
    const std::string sheet = sheetFile();
    if (engine::FileUtils::getInstance()->isFileExist(sheet)) {
        engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(sheet);
    }
}

// Counts calls booked and not yet answered; it drops to 0 after cancelDownload(), even if requests
// are still running.
size_t WebViewScene::requestsInFlight() const {
    return m_requests->with(
        [](const std::map<Http*, WebRequestInfo>& book) { return book.size(); });
}

// The audio methods here only forward to m_audio, which holds all the audio state. An empty
// callback name comes from the two-part form of the playAudio command.
void WebViewScene::playAudio(const std::string& url, const std::string& callbackName) {
    m_audio->play(url, callbackName);
}

void WebViewScene::loadAudio(const std::string& url, AudioCallback callback) {
    m_audio->load(url, std::move(callback));
}

void WebViewScene::stopAudio(const std::string& url) {
    m_audio->stop(url);
}

void WebViewScene::stopAllAudio() {
    m_audio->stopAll();
}

void WebViewScene::deleteAudio(const std::string& url) {
    m_audio->remove(url);
}

// Acts on whichever module's audio is current, which need not belong to a scene the caller holds;
// stopAllAudio() acts on this scene's own.
void WebViewScene::_stopAllAudio() {
    WebModuleAudio::stopCurrent();
}

std::vector<std::string> WebViewScene::pendingAudioUrls() const {
    return m_audio->pendingAudioUrls();
}

std::map<std::string, int> WebViewScene::playingAudio() const {
    return m_audio->playingAudio();
}

std::map<std::string, std::string> WebViewScene::audioCallbacks() const {
    return m_audio->audioCallbacks();
}

// Asks the class, not m_audio, so the count is not tied to one scene.
size_t WebViewScene::downloadsInFlight() {
    return WebModuleAudio::downloadsInFlight();
}
