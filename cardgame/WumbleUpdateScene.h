// Main thread only, except the answer handlers, which run on the web-service answer threads
// and touch only the tables and the pass's shared state under its mutex.
#pragma once

#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/BaseScene.h"
#include "bridge/NetWorkStateListener.h"
#include "cardgame/CatalogueMerge.h"
#include "store/DataCardBatchInfo.h"
#include "store/DataCardInfo.h"
#include "store/DataFileInfo.h"

class Http;

namespace engine {
class Label;
class Texture2D;
}  // namespace engine

// Brings the card catalogue up to date with the web service before the game opens: the
// card groups, the usable production batches and every group's cards are fetched and
// merged one step after the other, each run as soon as the one before it is done (its
// answers merged), not on the next frame; then the pictures load and the card game home opens.
class WumbleUpdateScene : public BaseScene {
public:
    using Step = std::function<void()>;
    using CardList = std::map<std::string, std::vector<std::pair<DataCardInfo, DataFileInfo>>>;

    static constexpr const char* s_checkUpdateKey = "WumbleCardCheckUpdate";
    // "true" once a check has completed on this device; never taken back, so that a later
    // failed check still lets the game open on the catalogue that check stored
    static constexpr const char* sm_checkCompletedKey = "WumbleCardCheckCompleted";
    // minimum age of a completed check before the next one: every start checks again
    static constexpr long s_updateOverTime = 0;
    // endpoints, appended to the service base URL when a request is made
    static constexpr const char* sm_cardTypeListApi = "/api/card/app/type/list.do";
    static constexpr const char* sm_batchListApi = "/resource/batch/list/summary.do";
    static constexpr const char* sm_cardListApi = "/api/card/res/list.do";
    static constexpr const char* sm_cardListApi2 = "/api/card/app/list.do";

    static constexpr const char* kSheet = "Wumble/WumbleUpdate.plist";
    static constexpr const char* kSheetTexture = "Wumble/WumbleUpdate.png";
    static constexpr const char* kGameSheet = "Wumble/WumbleMain.plist";
    static constexpr const char* kGameSheetTexture = "Wumble/WumbleMain.png";

    // a failed pass starts again after this many seconds, doubling up to the last
    static constexpr double kFirstRetryDelay = 1;
    static constexpr double kLongestRetryDelay = 60;
    // after a failed check on a device where one completed before, the failure shows this
    // many seconds before the game opens on the stored catalogue
    static constexpr double kStoredCatalogueDelay = 2;

    // The usable production batches, as the last check found them.
    static std::vector<DataCardBatchInfo> sm_cardBatchList;
    // group id → the group's cards with their cover file records (an empty record when
    // the cover is not on the device); every group of s_batchIdList after a loading step
    static CardList s_cardList;
    // the pictures the last loading step asked for, in order
    static std::vector<std::string> sm_loadImageList;
    // a hand-over has run in this process
    static bool s_updateed;

    static WumbleUpdateScene* create();

    ~WumbleUpdateScene() override;
    bool init() override;
    void update(float dt) override;

    void tryUpdate();
    // Called with m_mutex held: the front step becomes the current one, run as soon as the
    // main thread is free (or by the next frame's update, whichever comes first).
    void checkUpdateDequeue();
    void checkUpdateResponse(Http* request);
    virtual void destroy();

    // The status text shown now; for tests.
    std::string statusText() const;
    // Whether the pass stopped on a failure and waits for a tap, the network or its delay.
    bool waitingForRetry() const;

protected:
    WumbleUpdateScene() = default;

private:
    // What the answer threads share with the scene. They hold it, not the scene: a request
    // forgotten by a retry may still answer after the scene has gone. The mutex, the requests'
    // groups, the generation and the cards set aside are the merges' part of it.
    struct Pass : CatalogueMerge::Pass {
        std::deque<Step> m_steps;
        Step m_currentStep;
        std::list<Http*> m_pendingRequests;
        bool m_checkSucceeded = true;
        bool m_sceneGone = false;

        // Called with m_mutex held: whatever the pass waited for is forgotten, and answers
        // still to come are ignored.
        void forget();
    };
    enum class Failure { None, Groups, Cards };

    void groupStep();
    void cardListStep();
    void otherGroupStep(const std::string& groupId);
    void loadingStep();
    void handOverStep();
    void onPictureLoaded();

    // A merge of one answer, on its worker thread; false when the answer was not successful.
    using Merge = std::function<bool(Pass& pass, Http* request, const std::string& body)>;
    // Sends a request of this pass and lists it; the caller holds the pass's mutex.
    void sendListed(const std::string& path, const std::map<std::string, std::string>* fields,
                    const std::string& groupId, Merge merge, Failure failure);

    static void answered(const std::shared_ptr<Pass>& pass, int generation, Http* request);
    // Any thread, with the pass's mutex held: the current step runs on the main thread as soon
    // as it is free, unless a frame's update took it first or the scene has gone.
    static void runCurrentStepSoon(const std::shared_ptr<Pass>& pass);
    // From an answer thread: the pass is over. `scene` is touched only on the main thread,
    // once it is known to be alive.
    static void failPass(WumbleUpdateScene* scene, const std::shared_ptr<Pass>& pass,
                         int generation, Failure failure);

    void setStatus(const std::string& text);
    void showFailure(Failure failure);
    void retry();
    void scheduleRetry();
    // The check failed where an earlier one completed: after a moment the game opens on the
    // catalogue in the store.
    void scheduleStoredCatalogue(bool offline);
    void openStoredCatalogue();
    void onNetWorkState(NetWorkStateListener::NetWorkState state);

    std::shared_ptr<Pass> m_pass = std::make_shared<Pass>();
    bool m_needCheck = false;
    engine::Label* m_statusLabel = nullptr;
    int m_pendingImageCount = 0;
    // a pass stopped on a failure or on no network, until a retry starts
    bool m_waiting = false;
    double m_retryDelay = 0;
    // a check has completed on this device before, so a catalogue is in the store
    bool m_earlierCheckCompleted = false;
    // the stored catalogue opens soon because there was no network; a network report
    // checks instead
    bool m_storedCatalogueOffline = false;
};
