/*
 * Moves a vertical scroll view by percent jumps and by simulated touches and checks where its
 * inner container ends up. The view is 100 high and the container 500, so the container's y runs
 * from -400, with the top showing at 0 percent, to 0, with the bottom showing at 100 percent.
 * Touches pass through the director's dispatcher into a subclass that calls the view's handlers
 * and then records the outcome.
 */
#include <gtest/gtest.h>

#include <vector>

#include "EngineFixture.h"
#include "engine/touch/TouchDispatcher.h"
#include "engine/ui/ScrollView.h"

namespace {

using engine::ScrollView;

// Overrides the handlers and chains to the view's own, as a grid of cards does.
class RecordingScrollView : public ScrollView {
public:
    static RecordingScrollView* create() {
        auto* view = new RecordingScrollView();
        return engine::finishCreate(view, view->init());
    }

    std::vector<std::string> calls;

protected:
    bool onTouchBegan(const engine::Touch& touch) override {
        // The base decides whether the touch is taken, and its answer has to be returned: after a
        // refusal no moved or ended call arrives.
        const bool taken = ScrollView::onTouchBegan(touch);
        calls.push_back(taken ? "began" : "refused");
        return taken;
    }
    void onTouchMoved(const engine::Touch& touch) override {
        ScrollView::onTouchMoved(touch);
        calls.push_back("moved");
    }
    void onTouchEnded(const engine::Touch& touch) override {
        ScrollView::onTouchEnded(touch);
        calls.push_back("ended");
    }
};

class ScrollViews : public enginetest::EngineTest {
protected:
    // a view 200 x 100 at (100, 100) on an inner container 200 x 500
    RecordingScrollView* makeView() {
        RecordingScrollView* view = RecordingScrollView::create();
        view->setDirection(ScrollView::Direction::VERTICAL);
        view->setContentSize({200, 100});
        view->setInnerContainerSize({200, 500});
        view->setPosition(100, 100);
        runNewScene()->addChild(view);
        return view;
    }
};

TEST_F(ScrollViews, ANewViewShowsTheTopOfItsInnerContainer) {
    RecordingScrollView* view = makeView();
    EXPECT_EQ(engine::Vec2(0, 0), view->getAnchorPoint());
    EXPECT_EQ(engine::Size(200, 500), view->getInnerContainerSize());
    // y grows upwards, so the top edges meet at 100 - 500 = -400.
    EXPECT_EQ(engine::Vec2(0, -400), view->getInnerContainerPosition());
    EXPECT_FLOAT_EQ(0, view->getScrolledPercentVertical());
    // a child goes into the inner container
    engine::Node* card = engine::Node::create();
    view->addChild(card);
    EXPECT_EQ(view->getInnerContainer(), card->getParent());
}

TEST_F(ScrollViews, PercentsMapOntoTheScrollableRange) {
    RecordingScrollView* view = makeView();
    // Within the range y = -400 + 4 * percent, so 25 gives -300 and 50 gives -200. Jumps outside
    // it are held at the ends: -10 lands on 0 percent and 250 on 100.
    struct {
        float jumpTo;
        float innerY;
        float percent;
    } cases[] = {{50, -200, 50}, {100, 0, 100}, {25, -300, 25}, {-10, -400, 0}, {250, 0, 100}};
    for (const auto& c : cases) {
        view->jumpToPercentVertical(c.jumpTo);
        EXPECT_FLOAT_EQ(c.innerY, view->getInnerContainerPosition().y) << c.jumpTo;
        EXPECT_FLOAT_EQ(c.percent, view->getScrolledPercentVertical()) << c.jumpTo;
    }
    // nothing to scroll: no percent but 0
    view->setInnerContainerSize({200, 50});
    // A container smaller than the view is grown to fill it, 50 to 100, which leaves a range of 0
    // to scroll.
    EXPECT_EQ(engine::Size(200, 100), view->getInnerContainerSize());
    view->jumpToPercentVertical(60);
    EXPECT_FLOAT_EQ(0, view->getScrolledPercentVertical());
}

TEST_F(ScrollViews, ADragMovesTheContentWithinItsLimitsThroughTheOverriddenHandlers) {
    RecordingScrollView* view = makeView();
    auto* touches = m_director->getTouchDispatcher();
    touches->touchBegan(0, {150, 120});
    touches->touchMoved(0, {150, 170});  // 50 up: the content follows the finger
    touches->touchMoved(0, {152, 220});
    touches->touchEnded(0, {152, 220});
    // Two moves of 50 lift the container by 100, from -400 to -300, a quarter of the 400. The
    // second move ends at y 220, above the view's top edge at 200, and still counts because the
    // touch began inside.
    EXPECT_FLOAT_EQ(-300, view->getInnerContainerPosition().y);
    EXPECT_FLOAT_EQ(25, view->getScrolledPercentVertical());
    EXPECT_FLOAT_EQ(0, view->getInnerContainerPosition().x);  // vertical only

    touches->touchBegan(1, {150, 150});
    // 850 up from -300 would put the container at 550; it stops at 0.
    touches->touchMoved(1, {150, 1000});  // far past the bottom
    touches->touchEnded(1, {150, 1000});
    EXPECT_FLOAT_EQ(100, view->getScrolledPercentVertical());

    touches->touchBegan(2, {50, 50});  // outside the view
    touches->touchEnded(2, {50, 50});
    // The third touch leaves just "refused", with no "ended" after it.
    EXPECT_EQ((std::vector<std::string>{"began", "moved", "moved", "ended", "began", "moved",
                                        "ended", "refused"}),
              view->calls);
}

}  // namespace
