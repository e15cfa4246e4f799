/*
 * Checks the card grid and its list scene: layout, hit testing, cover downloads and the kept
 * scroll position. Cards are put into the process-wide card list first, since a grid takes them
 * from there when it is created. Creating the grid also starts the first missing cover's download,
 * and while the grid lives the end of one download starts the next. Fetched covers are found again
 * in `DataTableFile` by their source URL. The download counters and the scroll position are
 * static, so they can be read after a grid is gone.
 */
#include <gtest/gtest.h>

#include "../engine/TestImages.h"
#include "CardGameFixture.h"

namespace cardgametest {
namespace {

TEST_F(CardGameScenesTest, TheGridFollowsItsCellMaths) {
    cards("ABC", 7);
    // Six columns with 15 at each side and gaps of 10 leave (1000 - 30 - 10) / 6 - 10 = 150 for a
    // cell. Seven cards need two rows: 2 * 204 plus 31 for margins and the gap is 439. Card 6 is
    // directly under card 0, at y 111 against 325, which is one cell height and one gap (214)
    // lower.
    auto* grid = WumbleCardListScrollView::createWithSize(engine::Size(1000, 300), "ABC");
    ASSERT_NE(grid, nullptr);
    EXPECT_FLOAT_EQ(grid->cellWidth(), 150);
    EXPECT_FLOAT_EQ(grid->cellHeight(), 204);
    EXPECT_FLOAT_EQ(grid->innerSize().height, 439);
    ASSERT_NE(grid->cardPicture(0), nullptr);
    EXPECT_FLOAT_EQ(grid->cardPicture(0)->getPositionX(), 100);
    EXPECT_FLOAT_EQ(grid->cardPicture(0)->getPositionY(), 439 - 102 - 1 - 11);
    EXPECT_FLOAT_EQ(grid->cardPicture(6)->getPositionX(), 100);
    EXPECT_FLOAT_EQ(grid->cardPicture(6)->getPositionY(), 439 - 306 - 11 - 11);
    // The picture is fitted by scaling, which leaves its content size alone, so the height drawn
    // is the product of the two.
    EXPECT_FLOAT_EQ(
        grid->cardPicture(0)->getContentSize().height * grid->cardPicture(0)->getScaleY(), 204);

    // taller than its content: the grid stays at the top of the view
    auto* tall = WumbleCardListScrollView::createWithSize(engine::Size(1000, 800), "ABC");
    // The spare height of 361 is added to y: 325 + 361 = 686, which is 114 below the top edge of
    // 800, just as 325 is 114 below 439.
    EXPECT_FLOAT_EQ(tall->cardPicture(0)->getPositionY(), 439 - 102 - 1 + (800 - 439) - 11);

    settle(2);
    EXPECT_TRUE(m_host->downloads().empty());  // cards without a cover URL download nothing

    // a group without cards is an empty grid
    auto* empty = WumbleCardListScrollView::createWithSize(engine::Size(1000, 300), "earth");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->cardPicture(0), nullptr);
}

TEST_F(CardGameScenesTest, TapsOpenTheCardUnderTheirStartAndDragsOrGapsOpenNothing) {
    cards("animal", 7);
    cards("ABC", 7);
    std::vector<std::string> opened;
    // Directory, orientation and card id are noted as one string, so a single comparison checks
    // all three. An empty `opened` means that the touch asked for no page.
    m_routes.cardPage = [&opened](const std::string& dir, bool portrait,
                                  const std::string& cardId) -> engine::Scene* {
        opened.push_back(dir + "/" + (portrait ? "portrait" : "landscape") + "/" + cardId);
        return WumbleMainScene::create();  // any scene stands in for the module
    };
    // "ABC" has to come first: the count of "ChangePort" runs on through the whole test, so it
    // must still be 0 after the landscape group and above 0 after "animal".
    for (const char* group : {"ABC", "animal"}) {
        auto* list = show(WumbleCardListScene::createScene(group));
        ASSERT_NE(list, nullptr);
        auto* grid = list->grid();
        // world point of a grid point
        auto at = [grid](float x, float y) {
            return grid->convertToWorldSpace(engine::Vec2(x, y));
        };
        const float top = grid->getContentSize().height;
        const float cw = grid->cellWidth();
        auto* touches = engine::Director::getInstance()->getTouchDispatcher();

        // Column 0 begins at 15 + 10 = 25, so x 20 misses it and 26 hits it. Column 5 ends at 15 +
        // (cw + 10) * 6, and one more is already outside. The limit for movement is exclusive: 2.0
        // counts as a drag, 1.9 does not.
        struct {
            float x;
            float moved;
            bool opens;
        } cases[] = {
            {15 + 5, 0, false},                  // the gap left of the first column
            {15 + 10 + 1, 0, true},              // column 0
            {15 + 10 + 1, 2.0f, false},          // a drag
            {15 + 10 + 1, 1.9f, true},           // still a tap
            {15 + (cw + 10) * 6 + 1, 0, false},  // right of the last column
        };
        for (const auto& c : cases) {
            opened.clear();
            // This y lies just inside the first row in each case, which leaves only x and the
            // movement to decide the result.
            const engine::Vec2 start = at(c.x, top - 11 - 5);
            // Began and ended are sent separately, because the end point has to differ from the
            // start in the drag cases.
            touches->touchBegan(1, start);
            touches->touchEnded(1, engine::Vec2(start.x + c.moved, start.y));
            EXPECT_EQ(!opened.empty(), c.opens) << group << " x " << c.x << " moved " << c.moved;
        }
        // below the last card of the second row: nothing
        opened.clear();
        touches->tap(at(15 + (cw + 10) * 3 + 5, top - 11 - grid->cellHeight() - 10 - 5), 1);
        EXPECT_TRUE(opened.empty());
        // second row, first column: card 6
        touches->tap(at(15 + 10 + 1, top - 11 - grid->cellHeight() - 10 - 5), 1);
        ASSERT_EQ(opened.size(), 1u);
        const bool animal = std::string(group) == "animal";
        EXPECT_EQ(opened[0],
                  std::string(group) + (animal ? "/portrait/" : "/landscape/") + group + "6");
        EXPECT_EQ(hostCalls("ChangePort") > 0, animal) << group;
        settle(2);
    }
}

TEST_F(CardGameScenesTest, ACardWithoutAPageLeavesTheListInLandscape) {
    cards("animal", 1);
    auto* list = show(WumbleCardListScene::createScene("animal"));
    // An animal card turns the screen to portrait. As no page comes to fill it, the screen is
    // turned back, so each of the two calls is seen exactly once and the list keeps running.
    list->grid()->onTouched(0);  // no page creator installed
    settle(2);
    EXPECT_EQ(running<WumbleCardListScene>(), list);
    EXPECT_EQ(hostCalls("ChangePort"), 1u);
    EXPECT_EQ(hostCalls("ChangeLand"), 1u);
}

TEST_F(CardGameScenesTest, CoversDownloadOneAfterTheOtherAndLeavingStopsThem) {
    cards("earth", 3, std::string(kBase) + "/covers/e");
    for (int i = 0; i < 3; ++i) {
        m_host->serveFile(std::string(kBase) + "/covers/e" + std::to_string(i) + ".png", picture());
    }
    // Replies must be held before the scene is created, since creating it already starts the first
    // download. Otherwise that one could finish and start the next before the count is read.
    m_host->holdReplies(true);
    auto* list = show(WumbleCardListScene::createScene("earth"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(m_host->downloads().size(), 1u);  // one at a time
    EXPECT_EQ(WumbleCardListScrollView::runningDownloads(), 1u);

    // This lets go only the reply now waiting; the request that follows is held again. Both waits
    // are needed, first for the host's reply and then for the worker threads that deal with it,
    // before the second request can be counted.
    m_host->releaseReplies();
    m_host->waitIdle();
    net::WorkerThreads::waitUntilIdle();
    EXPECT_EQ(m_host->downloads().size(), 2u);  // the next starts from the completion
    EXPECT_EQ(m_host->downloads()[1].url, std::string(kBase) + "/covers/e1.png");

    // leaving with the second running: its completion changes nothing, starts nothing
    tap(list->backButton());
    ASSERT_NE(running<WumbleMainScene>(), nullptr);
    // The counter holds downloads given up whose completion is still to come. It is 1 here and
    // falls back to 0 once the held reply has been released and handled below.
    EXPECT_EQ(WumbleCardListScrollView::cancelledDownloads(), 1u);
    m_host->releaseReplies();
    m_host->waitIdle();
    net::WorkerThreads::waitUntilIdle();
    settle(2);
    EXPECT_EQ(m_host->downloads().size(), 2u);
    EXPECT_EQ(WumbleCardListScrollView::cancelledDownloads(), 0u);
    EXPECT_EQ(WumbleCardListScrollView::runningDownloads(), 0u);
    m_host->holdReplies(false);

    // the covers fetched show at once on the next visit, without a download
    const size_t before = m_host->downloads().size();
    auto* again = show(WumbleCardListScene::createScene("earth"));
    EXPECT_EQ(m_host->downloads().size(), before + 1);  // only the third
    const std::string placeholder = engine::FileUtils::getInstance()->fullPathForFilename(
        WumbleCardListScrollView::kPlaceholder);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_NE(again->grid()->cardPicture(i)->getTexture(), nullptr);
        EXPECT_NE(again->grid()->cardPicture(i)->getTexture()->getPath(), placeholder) << i;
    }
}

TEST_F(CardGameScenesTest, AGridLetGoWithoutLeavingByItsButtonsIsNotReachedByItsDownload) {
    cards("earth", 2, std::string(kBase) + "/covers/g");
    m_host->serveFile(std::string(kBase) + "/covers/g0.png", picture());
    m_host->serveFile(std::string(kBase) + "/covers/g1.png", picture());
    m_host->holdReplies(true);
    {
        auto* grid = WumbleCardListScrollView::createWithSize(engine::Size(600, 300), "earth");
        ASSERT_NE(grid, nullptr);
        // The pointer must not be used after this block, because the grid is destroyed during the
        // frames that follow. The later checks therefore use the static counters and the host's
        // list of requests.
        EXPECT_EQ(WumbleCardListScrollView::runningDownloads(), 1u);
    }
    settle(2);  // the grid had no parent: the frame lets it go, as another scene would
    EXPECT_EQ(WumbleCardListScrollView::cancelledDownloads(), 1u);
    m_host->releaseReplies();
    m_host->holdReplies(false);
    settle(3);
    EXPECT_EQ(m_host->downloads().size(), 1u);  // nothing further was started
    EXPECT_EQ(WumbleCardListScrollView::cancelledDownloads(), 0u);
}

TEST_F(CardGameScenesTest, AFailedCoverKeepsItsPlaceholderAndTheNextOneLoads) {
    cards("ABC", 2, std::string(kBase) + "/covers/b");
    // The bytes "png" are no real picture, but they are enough here, where only the stored records
    // are checked. The refused request for b0 still counts as one of the two downloads.
    m_host->serveFile(std::string(kBase) + "/covers/b1.png", "png");  // b0 is not served
    show(WumbleCardListScene::createScene("ABC"));
    settle(5);
    ASSERT_EQ(m_host->downloads().size(), 2u);
    // A lookup that finds no record gives back one with an empty `fileId`, so a failed cover must
    // leave no row behind.
    EXPECT_TRUE(DataTableFile::instance()
                    ->findBySourceUrl(std::string(kBase) + "/covers/b0.png")
                    .fileId.empty());
    EXPECT_FALSE(DataTableFile::instance()
                     ->findBySourceUrl(std::string(kBase) + "/covers/b1.png")
                     .fileId.empty());
}

TEST_F(CardGameScenesTest, ACoverTooLargeForThePhoneKeepsItsPlaceholder) {
    // small on disk, 128 MB once decoded
    enginetest::PngFixture huge;
    // Decoded to 4 bytes a pixel, 8192 * 4096 pixels take 134217728 bytes. At one bit a pixel a
    // row needs only 8192 / 8 = 1024 bytes, which is the row length used below.
    huge.width = 8192;
    huge.height = 4096;
    huge.colourType = PNG_COLOR_TYPE_GRAY;
    huge.bitDepth = 1;
    huge.rows.assign(4096, std::vector<uint8_t>(1024, 0x55));
    cards("ABC", 2, std::string(kBase) + "/covers/h");
    // The record ties the URL to the name h0.png. The huge picture is written after it, under the
    // same name, so that it is the file on disk when the scene looks for the cover.
    recordFile("cover-h0", "h0.png", std::string(kBase) + "/covers/h0.png");
    ASSERT_TRUE(enginetest::writePngFixture(fullFilePath("h0.png"), huge));
    m_host->serveFile(std::string(kBase) + "/covers/h0.png", "png");
    m_host->serveFile(std::string(kBase) + "/covers/h1.png", picture());
    auto* scene = show(WumbleCardListScene::createScene("ABC"));
    settle(5);
    const std::string placeholder = engine::FileUtils::getInstance()->fullPathForFilename(
        WumbleCardListScrollView::kPlaceholder);
    ASSERT_NE(scene->grid()->cardPicture(0)->getTexture(), nullptr);
    EXPECT_EQ(scene->grid()->cardPicture(0)->getTexture()->getPath(), placeholder);
    // the next cover still comes
    ASSERT_NE(scene->grid()->cardPicture(1)->getTexture(), nullptr);
    EXPECT_NE(scene->grid()->cardPicture(1)->getTexture()->getPath(), placeholder);
}

TEST_F(CardGameScenesTest, TwoCardsSharingACoverDownloadItOnce) {
    // The list is filled by hand because `cards` gives each card a numbered URL of its own, while
    // here the cards must share one.
    auto& list = WumbleUpdateScene::s_cardList["ABC"];
    for (int i = 0; i < 3; ++i) {
        DataCardInfo card;
        card.id = "s" + std::to_string(i);
        card.coverFileUrl = std::string(kBase) + "/covers/shared.png";
        list.emplace_back(card, DataFileInfo());
    }
    m_host->serveFile(std::string(kBase) + "/covers/shared.png", "png");
    auto* scene = show(WumbleCardListScene::createScene("ABC"));
    settle(5);
    EXPECT_EQ(m_host->downloads().size(), 1u);
    // The cards that share the URL must not stay queued after the single download has served them.
    EXPECT_EQ(scene->grid()->queuedCovers(), 0u);
}

// A cover is the picture of the card's digest: one the maker replaced at the same URL is
// fetched again and shown, one that is still the card's is not fetched.
TEST_F(CardGameScenesTest, ACoverReplacedAtItsUrlIsFetchedAgainAndShown) {
    const std::string served = picture();
    WS_TOOLS::md5 digest;
    digest.update(served.data(), served.size());
    digest.final();
    const std::string servedMd5 = digest.toString();
    // Digests may be written in either case, so the same digest in capitals must count as equal
    // and cause no download.
    std::string upperMd5 = servedMd5;
    for (char& c : upperMd5) {
        // `std::toupper` is defined only for values of unsigned char and EOF, so a char that may
        // be negative is converted first.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    struct {
        const char* what;
        std::string recordedMd5;
        bool fetched;
    } cases[] = {
        {"the maker replaced the picture", "0123456789abcdef0123456789abcdef", true},
        {"the recorded picture is the card's", servedMd5, false},
        {"the card's digest in capitals", upperMd5, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own URL and file name, so a record or file left by one case cannot
        // answer for the next.
        const std::string url = std::string(kBase) + "/covers/r" + std::to_string(index) + ".png";
        const std::string oldName = "old-r" + std::to_string(index) + ".png";
        DataFileInfo old = recordFile("old-" + std::to_string(index), oldName, url);
        // The recorded digest is what sets the cases apart, so it must be in the table before the
        // scene is created and compares it with the card's.
        old.fileMd5 = c.recordedMd5;
        ASSERT_TRUE(DataTableFile::instance()->update(old));
        ++index;

        // Clearing the list leaves this card alone in the grid, so the difference in downloads is
        // exactly 1 or 0.
        WumbleUpdateScene::s_cardList.clear();
        WumbleUpdateScene::s_cardList["earth"].emplace_back(
            DataCardInfo("r", "earth", 7, url, servedMd5), DataFileInfo());
        m_host->serveFile(url, served);
        const size_t before = m_host->downloads().size();
        auto* list = show(WumbleCardListScene::createScene("earth"));
        settle(5);

        EXPECT_EQ(m_host->downloads().size() - before, c.fetched ? 1u : 0u);
        const DataFileInfo shown = DataTableFile::instance()->findBySourceUrl(url);
        ASSERT_FALSE(shown.fileId.empty());
        // A cover fetched again is stored under a new name and the old file is removed; otherwise
        // the old name and file both stay. In the third case the record keeps its capitals, which
        // is why the digests are compared with `md5Matches` and not as plain strings.
        EXPECT_EQ(shown.fileName != oldName, c.fetched);
        EXPECT_TRUE(Http::md5Matches(shown.fileMd5, servedMd5));
        EXPECT_EQ(engine::FileUtils::getInstance()->isFileExist(fullFilePath(oldName)), !c.fetched);
        ASSERT_NE(list->grid()->cardPicture(0)->getTexture(), nullptr);
        EXPECT_EQ(list->grid()->cardPicture(0)->getTexture()->getPath(),
                  engine::FileUtils::getInstance()->fullPathForFilename(shown.fileName));
    }
}

TEST_F(CardGameScenesTest, TheScrollPositionIsKeptForTheNextVisit) {
    // Sixty cards in six columns make ten rows, enough for the content to be taller than the view
    // and so to scroll.
    cards("ABC", 60);
    auto* list = show(WumbleCardListScene::createScene("ABC"));
    auto* grid = list->grid();
    auto* touches = engine::Director::getInstance()->getTouchDispatcher();
    const engine::Vec2 start = grid->convertToWorldSpace(engine::Vec2(50, 50));
    touches->touchBegan(1, start);
    // World y grows upwards, so this drag pushes the content up by 200 and brings lower rows into
    // view, which makes the percentage positive.
    touches->touchMoved(1, engine::Vec2(start.x, start.y + 200));
    touches->touchEnded(1, engine::Vec2(start.x, start.y + 200));
    const float kept = WumbleCardListScrollView::s_percentVertical;
    EXPECT_GT(kept, 0);
    EXPECT_NEAR(grid->getScrolledPercentVertical(), kept, 0.01);

    // This is a new scene with a new grid, so the position can only have come from the static
    // value.
    auto* again = show(WumbleCardListScene::createScene("ABC"));
    settle(2);
    EXPECT_NEAR(again->grid()->getScrolledPercentVertical(), kept, 0.01);
}

}  // namespace
}  // namespace cardgametest
