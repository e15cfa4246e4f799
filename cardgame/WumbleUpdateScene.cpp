#include "cardgame/WumbleUpdateScene.h"

#include <algorithm>
#include <ctime>
#include <unordered_map>

#include "app/TexturePacker.h"
#include "cardgame/WumbleMainScene.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/textures/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"
#include "engine/touch/TouchListener.h"
#include "net/Http.h"
#include "store/DataKeyValueInfo.h"
#include "store/DataTableCard.h"
#include "store/DataTableKeyValue.h"
#include "store/DataTableUser.h"

namespace {

constexpr const char* kCheckingText = "正在检查更新...";
constexpr const char* kNoNetworkText = "无法连接到互联网，请检查网络设置。";
constexpr const char* kCheckingGroupsText = "正在检查卡片批次更新...";
constexpr const char* kCheckingCardsText = "正在检查卡片更新...";
constexpr const char* kGroupsFailedText = "检查卡片批次更新失败 请检查网络!";
constexpr const char* kCardsFailedText = "检查卡片更新失败 请检查网络!";
constexpr const char* kTapToRetryText = "\n点击屏幕重试";
constexpr const char* kLoadingText = "加载资源...";
constexpr const char* kRetryKey = "WumbleUpdateScene.retry";
constexpr const char* kStoredCatalogueKey = "WumbleUpdateScene.storedCatalogue";

// the scene whose listener is bound to connectivity; main thread only
WumbleUpdateScene* sm_listeningScene = nullptr;

void runOnMainThread(std::function<void()> function) {
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread(
        std::move(function));
}

}  // namespace

std::vector<DataCardBatchInfo> WumbleUpdateScene::sm_cardBatchList;
WumbleUpdateScene::CardList WumbleUpdateScene::s_cardList;
std::vector<std::string> WumbleUpdateScene::sm_loadImageList;
bool WumbleUpdateScene::s_updateed = false;

WumbleUpdateScene* WumbleUpdateScene::create() {
    auto* scene = new WumbleUpdateScene();
    return engine::finishCreate(scene, scene->init());
}

WumbleUpdateScene::~WumbleUpdateScene() {
    m_pass->m_sceneGone = true;
    if (sm_listeningScene == this) {
        unbindNetWorkStateListener();
        sm_listeningScene = nullptr;
    }
}

bool WumbleUpdateScene::init() {
    if (!BaseScene::init()) {
        return false;
    }
    Http::token.set(DataTableUser::instance()->getActivation().token);

    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheet, kSheetTexture);
    auto* director = engine::Director::getInstance();
    const auto visibleSize = director->getVisibleSize();
    const auto origin = director->getVisibleOrigin();
    if (auto* background = TexturePacker::WumbleUpdate::createWumble_update_backgroundSprite()) {
        background->setPosition(origin.x + visibleSize.width / 2,
                                origin.y + visibleSize.height / 2);
        const auto size = background->getContentSize();
        if (size.width > 0 && size.height > 0) {
            background->setScale(visibleSize.width / size.width, visibleSize.height / size.height);
        }
        addChild(background);
    }

    m_statusLabel = engine::Label::createWithSystemFont(kCheckingText, "", 12);
    m_statusLabel->setPosition(
        origin.x + visibleSize.width / 2,
        origin.y + visibleSize.height * 0.15f + m_statusLabel->getContentSize().height / 2);
    addChild(m_statusLabel);

    // a pass that stopped on a failure starts again at a tap anywhere
    auto* listener = engine::TouchListener::create();
    listener->onTouchBegan = [this](const engine::Touch&) { return m_waiting; };
    listener->onTouchEnded = [this](const engine::Touch&) {
        if (m_waiting) {
            retry();
        }
    };
    addTouchListener(listener);

    // ... or when the network comes back, or is first reported
    auto pass = m_pass;
    sm_listeningScene = this;
    bindNetWorkStateListener([this, pass](NetWorkStateListener::NetWorkState state) {
        runOnMainThread([this, pass, state] {
            if (!pass->m_sceneGone) {
                onNetWorkState(state);
            }
        });
    });

    tryUpdate();
    scheduleUpdate();
    return true;
}

void WumbleUpdateScene::update(float /*dt*/) {
    Step step;
    {
        std::lock_guard<std::mutex> lock(m_pass->m_mutex);
        step = std::move(m_pass->m_currentStep);
        m_pass->m_currentStep = nullptr;
    }
    if (step) {
        step();
    }
}

void WumbleUpdateScene::Pass::forget() {
    ++m_generation;
    m_pendingRequests.clear();
    m_requestGroupIds.clear();
    m_currentStep = nullptr;
    m_steps.clear();
    forgetSetAside();
}

void WumbleUpdateScene::tryUpdate() {
    m_needCheck = true;
    m_waiting = false;
    m_storedCatalogueOffline = false;
    unschedule(kRetryKey);
    unschedule(kStoredCatalogueKey);

    // the key-value table stamps its rows with the system clock
    const long now = static_cast<long>(std::time(nullptr));
    auto* keyValues = DataTableKeyValue::instance();
    const DataKeyValueInfo flag = keyValues->get(s_checkUpdateKey);
    const bool stored = !flag.key.empty();
    m_earlierCheckCompleted = keyValues->get(sm_checkCompletedKey).getBooleanValue();
    if (flag.getBooleanValue() && !m_earlierCheckCompleted) {
        // the update flag set means a completed check only until it is cleared: the key keeps it
        keyValues->set(DataKeyValueInfo(sm_checkCompletedKey, true, now));
        m_earlierCheckCompleted = true;
    }
    if (stored) {
        engine::logf(engine::LogPriority::Error, "main", "---------------> %d %d %d %d \n",
                     static_cast<int>(now), static_cast<int>(flag.date),
                     static_cast<int>(now - flag.date), static_cast<int>(s_updateOverTime));
        // a stamp from the future (the clock was set back) is no recent check
        const long age = now - flag.date;
        if (age >= 0 && age < s_updateOverTime && flag.getBooleanValue()) {
            m_needCheck = false;
        }
    }
    const auto network = getNetWorkState();
    const bool networkAbsent = network != NetWorkStateListener::NetConnected &&
                               network != NetWorkStateListener::NetConnectedOther;
    if (networkAbsent) {
        m_needCheck = false;
    }
    if (!stored || !flag.getBooleanValue()) {
        m_needCheck = true;
    }

    std::lock_guard<std::mutex> lock(m_pass->m_mutex);
    // whatever an earlier pass still waits for is forgotten: its answers are ignored
    m_pass->forget();
    m_pass->m_checkSucceeded = true;

    if (m_needCheck && networkAbsent) {
        setStatus(kNoNetworkText);
        if (m_earlierCheckCompleted) {
            scheduleStoredCatalogue(true);
        } else {
            m_waiting = true;
        }
        return;
    }
    if (m_needCheck) {
        keyValues->set(DataKeyValueInfo(s_checkUpdateKey, false, now));
        m_pass->m_steps.push_back([this] { groupStep(); });
        m_pass->m_steps.push_back([this] { cardListStep(); });
    }
    m_pass->m_steps.push_back([this] { loadingStep(); });
    m_pass->m_steps.push_back([this] { handOverStep(); });
    checkUpdateDequeue();
}

void WumbleUpdateScene::checkUpdateDequeue() {
    if (!m_pass->m_steps.empty()) {
        m_pass->m_currentStep = std::move(m_pass->m_steps.front());
        m_pass->m_steps.pop_front();
        runCurrentStepSoon(m_pass);
    }
}

void WumbleUpdateScene::runCurrentStepSoon(const std::shared_ptr<Pass>& pass) {
    // handed to the main thread rather than left for the next frame: the main loop runs
    // handed-over work while it waits for a frame. A step that is running when this comes
    // finishes first; the steps still run one after the other.
    runOnMainThread([pass] {
        // while the app is in the background the step waits for the frames, as it always did
        if (!engine::Director::getInstance()->isAnimating()) {
            return;
        }
        Step step;
        {
            std::lock_guard<std::mutex> lock(pass->m_mutex);
            if (pass->m_sceneGone) {
                return;
            }
            step = std::move(pass->m_currentStep);
            pass->m_currentStep = nullptr;
        }
        if (step) {
            step();
        }
    });
}

void WumbleUpdateScene::checkUpdateResponse(Http* request) {
    int generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_pass->m_mutex);
        generation = m_pass->m_generation;
    }
    answered(m_pass, generation, request);
}

void WumbleUpdateScene::answered(const std::shared_ptr<Pass>& pass, int generation, Http* request) {
    std::lock_guard<std::mutex> lock(pass->m_mutex);
    if (pass->m_generation != generation) {
        return;
    }
    auto& pending = pass->m_pendingRequests;
    const auto listed = std::find(pending.begin(), pending.end(), request);
    if (listed == pending.end()) {
        return;
    }
    pending.erase(listed);
    if (pending.empty() && !pass->m_steps.empty()) {
        pass->m_currentStep = std::move(pass->m_steps.front());
        pass->m_steps.pop_front();
        runCurrentStepSoon(pass);
    }
}

void WumbleUpdateScene::sendListed(const std::string& path,
                                   const std::map<std::string, std::string>* fields,
                                   const std::string& groupId, Merge merge, Failure failure) {
    auto pass = m_pass;
    const int generation = pass->m_generation;
    auto onAnswer = [scene = this, pass, generation, merge = std::move(merge), failure](
                        Http* request, std::string body) {
        {
            std::lock_guard<std::mutex> lock(pass->m_mutex);
            if (pass->m_generation != generation) {
                return;
            }
        }
        if (!merge(*pass, request, body)) {
            failPass(scene, pass, generation, failure);
            return;
        }
        answered(pass, generation, request);
    };
    auto onFailure = [scene = this, pass, generation, failure](Http*, std::string) {
        failPass(scene, pass, generation, failure);
    };
    Http* request = Http::Post(Http::serviceBaseUrl() + path, fields, std::move(onAnswer),
                               std::move(onFailure), true);
    if (request == nullptr) {
        return;
    }
    pass->m_pendingRequests.push_back(request);
    if (!groupId.empty()) {
        pass->m_requestGroupIds[request] = groupId;
    }
}

void WumbleUpdateScene::failPass(WumbleUpdateScene* scene, const std::shared_ptr<Pass>& pass,
                                 int generation, Failure failure) {
    {
        std::lock_guard<std::mutex> lock(pass->m_mutex);
        if (pass->m_generation != generation) {
            return;
        }
        // A pass that lost an answer stops here: going on without the usable batches would
        // reject, and delete, every card of the first group.
        pass->forget();
        pass->m_checkSucceeded = false;
    }
    runOnMainThread([scene, pass, failure] {
        if (!pass->m_sceneGone) {
            scene->showFailure(failure);
        }
    });
}

void WumbleUpdateScene::showFailure(Failure failure) {
    const std::string text = failure == Failure::Groups ? kGroupsFailedText : kCardsFailedText;
    if (m_earlierCheckCompleted) {
        setStatus(text);
        scheduleStoredCatalogue(false);
        return;
    }
    setStatus(text + kTapToRetryText);
    m_waiting = true;
    scheduleRetry();
}

void WumbleUpdateScene::scheduleStoredCatalogue(bool offline) {
    m_storedCatalogueOffline = offline;
    scheduleOnce([this](float) { openStoredCatalogue(); },
                 static_cast<float>(kStoredCatalogueDelay), kStoredCatalogueKey);
}

void WumbleUpdateScene::openStoredCatalogue() {
    m_storedCatalogueOffline = false;
    // no check completed in this pass: the flag stays "false", and the next start checks
    m_needCheck = false;
    std::lock_guard<std::mutex> lock(m_pass->m_mutex);
    m_pass->forget();
    m_pass->m_checkSucceeded = true;
    m_pass->m_steps.push_back([this] { loadingStep(); });
    m_pass->m_steps.push_back([this] { handOverStep(); });
    checkUpdateDequeue();
}

void WumbleUpdateScene::scheduleRetry() {
    m_retryDelay =
        m_retryDelay == 0 ? kFirstRetryDelay : std::min(m_retryDelay * 2, kLongestRetryDelay);
    scheduleOnce([this](float) { retry(); }, static_cast<float>(m_retryDelay), kRetryKey);
}

void WumbleUpdateScene::retry() {
    unschedule(kRetryKey);
    tryUpdate();
}

void WumbleUpdateScene::onNetWorkState(NetWorkStateListener::NetWorkState state) {
    const bool connected = state == NetWorkStateListener::NetConnected ||
                           state == NetWorkStateListener::NetConnectedOther;
    if (connected && (m_waiting || m_storedCatalogueOffline)) {
        retry();
    }
}

void WumbleUpdateScene::groupStep() {
    setStatus(kCheckingGroupsText);
    {
        // a batch that is no longer usable must not let its cards in
        std::lock_guard<std::mutex> lock(CatalogueMerge::batchListMutex());
        sm_cardBatchList.clear();
    }
    // Both requests are listed before either answer can be handled: a stored answer comes
    // at once, and must not find the list empty and move on while the other is unsent.
    std::lock_guard<std::mutex> lock(m_pass->m_mutex);
    sendListed(
        sm_cardTypeListApi, nullptr, "",
        [](Pass&, Http*, const std::string& body) { return CatalogueMerge::mergeGroups(body); },
        Failure::Groups);
    const int generation = m_pass->m_generation;
    sendListed(
        sm_batchListApi, nullptr, "",
        [pass = m_pass, generation](Pass&, Http*, const std::string& body) {
            return CatalogueMerge::mergeBatches(pass, generation, body);
        },
        Failure::Groups);
}

void WumbleUpdateScene::cardListStep() {
    setStatus(kCheckingCardsText);
    const auto& groups = DataCardBatchInfo::s_batchIdList;
    std::lock_guard<std::mutex> lock(m_pass->m_mutex);
    // the other groups are asked one after the other, ahead of the steps still waiting
    for (auto group = groups.rbegin(); group + 1 != groups.rend(); ++group) {
        const std::string groupId = *group;
        m_pass->m_steps.push_front([this, groupId] { otherGroupStep(groupId); });
    }
    sendListed(sm_cardListApi, nullptr, groups.front(), &CatalogueMerge::mergeCards,
               Failure::Cards);
}

void WumbleUpdateScene::otherGroupStep(const std::string& groupId) {
    const std::map<std::string, std::string> fields = {{"cardType", groupId}};
    std::lock_guard<std::mutex> lock(m_pass->m_mutex);
    sendListed(sm_cardListApi2, &fields, groupId, &CatalogueMerge::mergeCards, Failure::Cards);
}

void WumbleUpdateScene::loadingStep() {
    bool checkSucceeded = false;
    {
        std::lock_guard<std::mutex> lock(m_pass->m_mutex);
        checkSucceeded = m_pass->m_checkSucceeded;
    }
    if (!checkSucceeded) {
        // started again, but not at once: a service that keeps failing is not hammered
        m_waiting = true;
        scheduleRetry();
        return;
    }
    if (m_needCheck) {
        // every answer of the check is merged: from now on a failed check falls back on them
        DataTableKeyValue::instance()->set(
            DataKeyValueInfo(sm_checkCompletedKey, true, static_cast<long>(std::time(nullptr))));
        m_earlierCheckCompleted = true;
    }
    setStatus(kLoadingText);
    m_pendingImageCount = 0;
    sm_loadImageList.clear();
    sm_loadImageList.push_back(kGameSheetTexture);
    std::unordered_map<std::string, CardList::mapped_type*> groups;
    for (const auto& groupId : DataCardBatchInfo::s_batchIdList) {
        auto& entry = s_cardList[groupId];
        entry.clear();
        groups.emplace(groupId, &entry);
    }
    // every card with its cover's record in one statement, not one look-up per card
    for (auto& [card, cover] : DataTableCard::instance()->listWithCovers("")) {
        const auto group = groups.find(card.batchId);
        if (group == groups.end()) {
            continue;
        }
        // a picture the maker replaced at the same URL is not the card's any more: the card
        // list fetches it again
        if (!cover.fileId.empty() && !Http::md5Matches(cover.fileMd5, card.coverFileMd5)) {
            cover = DataFileInfo();
        }
        group->second->emplace_back(std::move(card), std::move(cover));
    }
    for (const auto& groupId : DataCardBatchInfo::s_batchIdList) {
        for (const auto& [card, cover] : s_cardList[groupId]) {
            if (!cover.fileName.empty()) {
                sm_loadImageList.push_back(cover.fileName);
            }
        }
    }
    m_pendingImageCount = static_cast<int>(sm_loadImageList.size());
    const std::vector<std::string> pictures = sm_loadImageList;
    auto* textures = engine::TextureCache::getInstance();
    for (const auto& picture : pictures) {
        textures->addImageAsync(picture, [this, pass = m_pass](engine::Texture2D*) {
            if (!pass->m_sceneGone) {
                onPictureLoaded();
            }
        });
    }
}

void WumbleUpdateScene::onPictureLoaded() {
    if (--m_pendingImageCount != 0) {
        return;
    }
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
        kGameSheet, engine::TextureCache::getInstance()->getTextureForKey(kGameSheetTexture));
    std::lock_guard<std::mutex> lock(m_pass->m_mutex);
    checkUpdateDequeue();
}

void WumbleUpdateScene::handOverStep() {
    // a pass can end before a frame has switched this scene in: replaced before it ever ran,
    // the scene would go at once, inside replaceScene
    retain();
    engine::Director::getInstance()->replaceScene(WumbleMainScene::create());
    destroy();
    if (m_needCheck) {
        DataTableKeyValue::instance()->set(
            DataKeyValueInfo(s_checkUpdateKey, true, static_cast<long>(std::time(nullptr))));
    }
    s_updateed = true;
    autorelease();
}

void WumbleUpdateScene::destroy() {
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kSheet);
    engine::TextureCache::getInstance()->removeTextureForKey(kSheetTexture);
}

void WumbleUpdateScene::setStatus(const std::string& text) {
    if (m_statusLabel != nullptr) {
        m_statusLabel->setString(text);
    }
}

std::string WumbleUpdateScene::statusText() const {
    return m_statusLabel != nullptr ? m_statusLabel->getString() : "";
}

bool WumbleUpdateScene::waitingForRetry() const {
    return m_waiting;
}
