/*
 * Lays out a group's covers in six columns, fetches the missing ones in the background and turns a
 * tap into a card index. initWithSize places a picture per card and queues the covers to fetch;
 * loadImage starts a chain in which a finished or failed download takes its entry off the queue
 * and starts the next. The download lists and their mutex are shared by all grids. Cancelling
 * moves the running downloads to the invalid list, which is how a late completion learns that its
 * grid may be gone. Picture changes go through the scheduler and check the grid's alive flag on
 * the main thread.
 */
#include "cardgame/WumbleCardListScrollView.h"

#include <algorithm>
#include <cmath>

#include "app/AppOrientation.h"
#include "app/AppRoutes.h"
#include "cardgame/WumbleUpdateScene.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/nodes/Sprite.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureCache.h"
#include "net/Http.h"
#include "store/DataCardBatchInfo.h"
#include "store/DataTableFile.h"

// Outlives the grid, so a grid built after a card page opens where the last one stood. The home's
// group buttons set it to 0.
float WumbleCardListScrollView::s_percentVertical = 0;
// A download stays in the first list until it completes or is cancelled, and after a cancellation
// in the second until its completion arrives. The pointers serve as identities here and are not
// dereferenced.
std::list<Http*> WumbleCardListScrollView::sm_downloadingList;
std::list<Http*> WumbleCardListScrollView::sm_invalidDownloadList;
std::mutex WumbleCardListScrollView::sm_downloadMutex;

namespace {

// A touch that moves this far between down and up is a drag.
constexpr float kDragDistance = 2;

// Erases the first match and tells whether there was one. Called from forgetDownload, under
// sm_downloadMutex.
bool removeFrom(std::list<Http*>& list, Http* download) {
    const auto found = std::find(list.begin(), list.end(), download);
    if (found == list.end()) {
        return false;
    }
    list.erase(found);
    return true;
}

// A recorded cover is the card's only while it has the digest the card gives: a picture the
// maker replaced at the same URL is fetched again.
engine::Sprite* pictureOf(const DataCardInfo& card, const DataFileInfo& cover, bool& queued) {
    auto* textures = engine::TextureCache::getInstance();
    queued = false;
    // The cheapest source first: a texture already in memory, keyed by the file's full path. A
    // miss falls through to the record looked up by URL, which may load the picture from its file.
    if (!cover.fileName.empty() && Http::md5Matches(cover.fileMd5, card.coverFileMd5)) {
        if (engine::Texture2D* texture = textures->getTextureForKey(
                engine::FileUtils::getInstance()->fullPathForFilename(cover.fileName))) {
            return engine::Sprite::createWithTexture(texture);
        }
    }
    if (!card.coverFileUrl.empty()) {
        const DataFileInfo recorded = DataTableFile::instance()->findBySourceUrl(card.coverFileUrl);
        if (!recorded.fileId.empty() && Http::md5Matches(recorded.fileMd5, card.coverFileMd5)) {
            // a picture the engine refuses (too large for the phone) shows the placeholder
            auto* sprite = engine::Sprite::create(recorded.fileName);
            if (sprite != nullptr && sprite->getTexture() != nullptr) {
                return sprite;
            }
        }
    }
    // nothing to download for a card without a cover
    queued = !card.coverFileUrl.empty();
    // May be null when the placeholder cannot be loaded; the caller then skips the cell and its
    // download, whatever queued says.
    return engine::Sprite::create(WumbleCardListScrollView::kPlaceholder);
}

// The engine's sprite takes the size of a new picture: the cover is scaled to the cell's
// height again, as the placeholder was.
void showCover(engine::Sprite* picture, const std::string& fileName, float cellHeight) {
    // A file that cannot be loaded leaves the placeholder in place.
    engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(fileName);
    if (texture == nullptr) {
        return;
    }
    picture->setTexture(texture);
    const float height = picture->getContentSize().height;
    // A cell 100 high and a picture 400 high give a scale of 0.25; the test keeps a height of 0
    // out of the division.
    if (height > 0) {
        picture->setScale(cellHeight / height);
    }
}

}  // namespace

WumbleCardListScrollView* WumbleCardListScrollView::createWithSize(const engine::Size& size,
                                                                   const std::string& groupId) {
    auto* grid = new WumbleCardListScrollView();
    if (engine::finishCreate(grid, grid->init()) == nullptr) {
        return nullptr;
    }
    // finishCreate has already dealt with the object's ownership, so a failing initWithSize needs
    // no delete here.
    return grid->initWithSize(size, groupId) ? grid : nullptr;
}

// The cancel waits on the mutex for a completion that is using the grid; later ones find
// themselves in the invalid list. The flag then stops picture changes already waiting in the
// scheduler, which hold raw sprite pointers.
WumbleCardListScrollView::~WumbleCardListScrollView() {
    // a grid that goes another way than its two exits must not be reached by its downloads
    cancelDownloadImage();
    *m_alive = false;
}

bool WumbleCardListScrollView::init() {
    if (!engine::ScrollView::init()) {
        return false;
    }
    m_cancelled = false;
    return true;
}

bool WumbleCardListScrollView::initWithSize(const engine::Size& size, const std::string& groupId) {
    setContentSize(size);
    m_groupId = groupId;
    // A static empty list lets the reference below bind without copying the cards. A group without
    // an entry gives an empty grid, not a failure.
    static const std::vector<std::pair<DataCardInfo, DataFileInfo>> kNoCards;
    const auto entry = WumbleUpdateScene::s_cardList.find(groupId);
    const auto& cards = entry != WumbleUpdateScene::s_cardList.end() ? entry->second : kNoCards;
    m_cardCount = cards.size();

    // For a width of 640: (640 - 40) / 6 - 10 = 90, and the height is 90 * 1.36 = 122.4.
    m_cellWidth = (size.width - 30 - 10) / sm_columns - m_spacing;
    m_cellHeight = m_cellWidth * 1.36f;
    // Rounds up in integers: 13 cards give 18 / 6 = 3 rows, no cards give 5 / 6 = 0.
    const auto rows = static_cast<float>((m_cardCount + sm_columns - 1) / sm_columns);
    m_innerSize = engine::Size(size.width, m_topMargin + m_cellHeight * rows + rows * m_spacing);
    setInnerContainerSize(m_innerSize);
    setDirection(Direction::VERTICAL);

    // Rows are placed downwards from the content's height. When the content is lower than the
    // view, say 408.2 in 500, the shift of 91.8 lifts them so that the first row still starts at
    // the top.
    const float shift = std::max(0.0f, size.height - m_innerSize.height);
    std::deque<QueuedCover> queue;
    for (size_t i = 0; i < m_cardCount; ++i) {
        const auto column = static_cast<float>(i % sm_columns);
        const auto row = static_cast<float>(i / sm_columns);
        bool queued = false;
        engine::Sprite* picture = pictureOf(cards[i].first, cards[i].second, queued);
        // A null picture is stored too, so that the index here stays the card's index.
        m_pictures.push_back(picture);
        if (picture == nullptr) {
            continue;
        }
        const float height = picture->getContentSize().height;
        const float scale = height > 0 ? m_cellHeight / height : 1;
        picture->setScale(scale);
        // The point is the cell's centre. With cells 90 wide, columns 0 and 1 lie at x = 15 + 45 +
        // 10 = 70 and 15 + 135 + 20 = 170: the gap of 10 comes before a cell. Rows step down by
        // cell height plus spacing. onTouchEnded reverses this arithmetic, so change both
        // together.
        picture->setPosition(
            m_leftMargin + (column + 0.5f) * m_cellWidth + m_spacing * (column + 1),
            m_innerSize.height - (row + 0.5f) * m_cellHeight - (1 + m_spacing * row) + shift -
                m_topMargin);
        addChild(picture);
        if (queued) {
            // The sprite is the grid's child, so the alive flag covers its raw pointer too. The
            // flag is shared, not read through the grid, because the grid may be gone when the
            // scheduled function runs.
            queue.push_back(
                {cards[i].first.coverFileUrl, cards[i].first.coverFileMd5,
                 [picture, cellHeight = m_cellHeight, alive = m_alive](const DataFileInfo& file) {
                     engine::Director::getInstance()->getScheduler()->performFunctionInMainThread(
                         [picture, cellHeight, alive, name = file.fileName] {
                             if (*alive && !name.empty()) {
                                 showCover(picture, name, cellHeight);
                             }
                         });
                 }});
        }
    }
    {
        std::lock_guard<std::mutex> lock(sm_downloadMutex);
        m_loadQueue = std::move(queue);
    }
    // The lock above must be released by now: loadImage takes the same mutex, which is not
    // recursive.
    loadImage();
    return true;
}

void WumbleCardListScrollView::onEnter() {
    engine::ScrollView::onEnter();
    jumpToPercentVertical(percentOrZero(s_percentVertical));
}

float WumbleCardListScrollView::percentOrZero(float percent) {
    // Keeps NaN and infinity out of the stored percentage, which the scroll jump and the tap
    // arithmetic both use.
    return percent == 0 || !std::isfinite(percent) ? 0 : percent;
}

void WumbleCardListScrollView::loadImage() {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    loadNextLocked();
}

void WumbleCardListScrollView::loadNextLocked() {
    // Covers already on the device complete at once, inside DownloadFile and on this thread:
    // they are taken here, one after the other. A download is listed before its completion
    // can look for it: the lock is held across the call, and a completion on this thread
    // (a null download) takes no lock.
    while (!m_cancelled && !m_loadQueue.empty()) {
        // The entry stays at the front of the queue while its download runs; the completion
        // removes it.
        const QueuedCover cover = m_loadQueue.front();
        bool completedAtOnce = false;
        DataFileInfo immediateFile;
        // The two locals captured by reference are written just when done is null, while this call
        // is still on the stack. A worker's completion comes with a download and must not touch
        // them, since they may be gone.
        Http* download = Http::DownloadFile(
            cover.url, "",
            [grid = this, cover, &completedAtOnce, &immediateFile](Http* done, DataFileInfo file) {
                if (done == nullptr) {
                    completedAtOnce = true;
                    immediateFile = std::move(file);
                    return;
                }
                onCoverDownloaded(grid, done, cover, file);
            },
            [grid = this](Http* done, DataFileInfo) { onCoverFailed(grid, done); }, nullptr,
            cover.md5);
        if (download != nullptr) {
            sm_downloadingList.push_back(download);
            return;
        }
        // No download and no completion means nothing could be started: the entry is dropped and
        // the placeholder stays.
        if (completedAtOnce) {
            cover.show(immediateFile);
        }
        m_loadQueue.pop_front();
    }
}

// The pointer must leave the lists, as a later download could get the same address and would then
// pass for a cancelled one.
bool WumbleCardListScrollView::forgetDownload(Http* download) {
    if (removeFrom(sm_invalidDownloadList, download)) {
        removeFrom(sm_downloadingList, download);
        return true;
    }
    removeFrom(sm_downloadingList, download);
    return false;
}

void WumbleCardListScrollView::onCoverDownloaded(WumbleCardListScrollView* grid, Http* download,
                                                 const QueuedCover& cover,
                                                 const DataFileInfo& file) {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    if (forgetDownload(download)) {
        return;  // the grid may be gone
    }
    // This merely hands the picture change to the scheduler, so the lock is not held during image
    // loading.
    cover.show(file);
    // the next load starts before a cancellation can come in, and the grid cannot go
    // while the lock is held: its destructor cancels
    if (!grid->m_cancelled) {
        grid->m_loadQueue.pop_front();
        grid->loadNextLocked();
    }
}

void WumbleCardListScrollView::onCoverFailed(WumbleCardListScrollView* grid, Http* download) {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    // The order of the tests matters: the grid is read after forgetDownload has said that it was
    // not cancelled.
    if (forgetDownload(download) || grid->m_cancelled) {
        return;
    }
    grid->m_loadQueue.pop_front();  // the card keeps its placeholder for this visit
    grid->loadNextLocked();
}

// The transfers run on; just their results are ignored. The early return matters because the
// splice takes the whole shared list: the destructor's second call could otherwise cancel
// downloads of a grid opened meanwhile.
void WumbleCardListScrollView::cancelDownloadImage() {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    if (m_cancelled) {
        return;
    }
    m_cancelled = true;
    sm_invalidDownloadList.splice(sm_invalidDownloadList.end(), sm_downloadingList);
}

bool WumbleCardListScrollView::onTouchBegan(const engine::Touch& touch) {
    if (!engine::ScrollView::onTouchBegan(touch)) {
        return false;
    }
    m_touchStarts[touch.id] = touch.location;
    return true;
}

void WumbleCardListScrollView::onTouchMoved(const engine::Touch& touch) {
    engine::ScrollView::onTouchMoved(touch);
}

void WumbleCardListScrollView::onTouchEnded(const engine::Touch& touch) {
    engine::ScrollView::onTouchEnded(touch);
    // Stored before the early returns below, so that drags are remembered as well as taps.
    s_percentVertical = percentOrZero(getScrolledPercentVertical());
    const auto start = m_touchStarts.find(touch.id);
    if (start == m_touchStarts.end()) {
        return;
    }
    const engine::Vec2 begin = start->second;
    m_touchStarts.erase(start);
    const float dx = touch.location.x - begin.x;
    const float dy = touch.location.y - begin.y;
    // Compares the down and up points, not the path: an offset of (1, 1) is 1.41 and a tap, (1.5,
    // 1.5) is 2.12 and a drag.
    if (std::sqrt(dx * dx + dy * dy) >= kDragDistance) {
        return;
    }
    const engine::Vec2 p = convertToNodeSpace(begin);
    const float gridHeight = getContentSize().height;
    const float x = p.x - m_leftMargin;
    if (x < 0) {
        return;
    }
    // Turns the point into a distance from the top of the first row. In a view 300 high with
    // content 500 high, scrolled by 50 percent, p.y = 250 gives 50 + 100 - 11 = 139; with a row
    // pitch of 132.4 that is row 1.
    const float y = gridHeight - p.y +
                    (s_percentVertical / 100) * (m_innerSize.height - gridHeight) - m_topMargin;
    if (y < 0) {
        return;
    }
    const float columnPitch = m_cellWidth + m_spacing;
    const float rowPitch = m_spacing + m_cellHeight;
    // The gap lies left of a cell but below it, hence the two different tests: with cells 90 wide,
    // x = 105 leaves 5 and misses, x = 115 hits column 1. Without the first test a touch right of
    // the last column would count as the next row's first card.
    if (x >= columnPitch * sm_columns || std::fmod(x, columnPitch) < m_spacing ||
        std::fmod(y, rowPitch) > m_cellHeight) {
        return;
    }
    onTouched(static_cast<int>(std::floor(x / columnPitch)) +
              sm_columns * static_cast<int>(std::floor(y / rowPitch)));
}

void WumbleCardListScrollView::onTouched(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_cardCount) {
        return;
    }
    const auto entry = WumbleUpdateScene::s_cardList.find(m_groupId);
    // The shared card list is looked up afresh, so its size is checked again besides the count
    // taken at layout time.
    if (entry == WumbleUpdateScene::s_cardList.end() ||
        static_cast<size_t>(index) >= entry->second.size()) {
        return;
    }
    const std::string cardId = entry->second[static_cast<size_t>(index)].first.id;
    const bool firstGroup = m_groupId == DataCardBatchInfo::s_batchIdList.front();
    if (firstGroup) {
        // Turned before the page opens, and turned back below if it does not.
        setAppOrientation(true);
    }
    cancelDownloadImage();
    // the page is the web module's, above the card game: the app's routes open it
    if (!AppRoutes::current().openCardPage(m_groupId, firstGroup, cardId)) {
        engine::log(engine::LogPriority::Error, "main", "---------> no page for card " + cardId);
        if (firstGroup) {
            setAppOrientation(false);  // the list stays, in landscape
        }
    }
}

engine::Sprite* WumbleCardListScrollView::cardPicture(size_t index) const {
    return index < m_pictures.size() ? m_pictures[index] : nullptr;
}

// Includes the cover being downloaded, which stays queued until it completes.
size_t WumbleCardListScrollView::queuedCovers() const {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    return m_loadQueue.size();
}

size_t WumbleCardListScrollView::runningDownloads() {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    return sm_downloadingList.size();
}

// Cancelled downloads whose completion has not come in yet.
size_t WumbleCardListScrollView::cancelledDownloads() {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    return sm_invalidDownloadList.size();
}
