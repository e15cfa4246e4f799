// Main thread only, except the cover download completions, which run on worker threads and
// touch the download lists, the cancelled flags and the load queue only under
// sm_downloadMutex, handing every picture change to the main thread.
#pragma once

#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "engine/ui/ScrollView.h"
#include "store/DataFileInfo.h"

class Http;

namespace engine {
class Scene;
class Sprite;
}  // namespace engine

// The grid of one card group's covers. Covers not yet on the device show a placeholder and
// download one after the other, in card order; a tap on a card opens its page.
class WumbleCardListScrollView : public engine::ScrollView {
public:
    using CoverCallback = std::function<void(const DataFileInfo& file)>;

    static constexpr int sm_columns = 6;
    static constexpr const char* kPlaceholder = "Wumble/LoadCard.png";

    // the last vertical scroll position, in percent; read when a grid enters the stage
    static float s_percentVertical;

    static WumbleCardListScrollView* createWithSize(const engine::Size& size,
                                                    const std::string& groupId);

    ~WumbleCardListScrollView() override;
    void onEnter() override;
    bool init() override;
    virtual bool initWithSize(const engine::Size& size, const std::string& groupId);

    void loadImage();
    void cancelDownloadImage();
    void onTouched(int index);

    // The grid's figures and pictures; for tests.
    float cellWidth() const { return m_cellWidth; }
    float cellHeight() const { return m_cellHeight; }
    const engine::Size& innerSize() const { return m_innerSize; }
    engine::Sprite* cardPicture(size_t index) const;
    size_t queuedCovers() const;
    static size_t runningDownloads();
    static size_t cancelledDownloads();

protected:
    WumbleCardListScrollView() = default;
    bool onTouchBegan(const engine::Touch& touch) override;
    void onTouchMoved(const engine::Touch& touch) override;
    void onTouchEnded(const engine::Touch& touch) override;

private:
    // a cover to download: its URL, the digest the card gives it, what shows it
    struct QueuedCover {
        std::string url;
        std::string md5;
        CoverCallback show;
    };

    // Called with sm_downloadMutex held.
    void loadNextLocked();
    // Worker threads (or this thread, for a file already on the device).
    // The grid is touched only once the download is known not to be cancelled.
    static void onCoverDownloaded(WumbleCardListScrollView* grid, Http* download,
                                  const QueuedCover& cover, const DataFileInfo& file);
    static void onCoverFailed(WumbleCardListScrollView* grid, Http* download);
    // Called with sm_downloadMutex held: the listed download is done; true when the grid
    // was cancelled before, and must not be touched.
    static bool forgetDownload(Http* download);
    static float percentOrZero(float percent);

    std::string m_groupId;
    engine::Size m_innerSize;
    float m_topMargin = 11;
    float m_leftMargin = 15;
    float m_spacing = 10;
    float m_cellWidth = 0;
    float m_cellHeight = 0;
    bool m_cancelled = false;
    std::map<int, engine::Vec2> m_touchStarts;
    std::deque<QueuedCover> m_loadQueue;
    size_t m_cardCount = 0;
    std::vector<engine::Sprite*> m_pictures;
    // false once the grid is gone; picture changes handed to the main thread check it
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    static std::list<Http*> sm_downloadingList;
    static std::list<Http*> sm_invalidDownloadList;
    static std::mutex sm_downloadMutex;
};
