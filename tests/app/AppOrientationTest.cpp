/*
 * Asks setAppOrientation for portrait and landscape against a recording host and a 1280x720 view,
 * then compares the calls the host received with the frame and design sizes the view ended up
 * with. The fixture gives the director a fresh view, and each test picks which method names the
 * host answers. The view turns only after the host has answered, so the host has to be installed
 * before the orientation is asked for.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/AppOrientation.h"
#include "engine/core/GLView.h"
#include "host/Host.h"

namespace {

// Answers the methods it knows and records every call.
class ActivityHost : public host::Host {
public:
    explicit ActivityHost(std::set<std::string> methods) : m_methods(std::move(methods)) {}

    // The call is recorded before it is judged, so a refused method still shows up in calls. The
    // result starts with true only for the activity class and a method given to the constructor.
    host::CallResult callStatic(const std::string& className, const std::string& method,
                                const std::string& signature,
                                const std::vector<std::string>&) override {
        calls.push_back(className + "." + method + signature);
        return {className == host::kActivityClass && m_methods.count(method) != 0, false, ""};
    }

    std::vector<std::string> calls;

private:
    std::set<std::string> m_methods;
};

class Orientation : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        m_view = engine::GLView::createWithFrameSize("phone", {1280, 720});
        m_view->setDesignResolutionSize(480, 320, engine::ResolutionPolicy::NoBorder);
        m_director->setOpenGLView(m_view);
        // Set by hand so that the first test can see this factor survive the turn.
        m_director->setContentScaleFactor(2.1333f);
    }
    void TearDown() override {
        // The host is installed for the whole program, so it is taken out here or the next test
        // would start with it.
        host::installHost(nullptr);
        AppTest::TearDown();
    }

    // The test shares ownership with the host registry and can read the recorded calls afterwards.
    std::shared_ptr<ActivityHost> install(std::set<std::string> methods) {
        auto activity = std::make_shared<ActivityHost>(std::move(methods));
        host::installHost(activity);
        return activity;
    }

    engine::GLView* m_view = nullptr;
};

TEST_F(Orientation, PortraitTurnsTheViewAndLandscapeTurnsItBack) {
    auto activity = install({"ChangePort", "ChangeLand"});
    setAppOrientation(true);
    EXPECT_EQ(engine::Size(720, 1280), m_view->getFrameSize());
    EXPECT_EQ(engine::Size(320, 480), m_view->getDesignResolutionSize());
    EXPECT_EQ(engine::ResolutionPolicy::NoBorder, m_view->getResolutionPolicy());
    // NoBorder takes the larger scale: 720/320 is 2.25 and 1280/480 is 2.667, so the visible width
    // is 720/2.667 = 270, less than the design width of 320.
    EXPECT_NEAR(270, m_view->getVisibleSize().width, 0.01);
    EXPECT_FLOAT_EQ(2.1333f, m_director->getContentScaleFactor());

    setAppOrientation(false);
    EXPECT_EQ(engine::Size(1280, 720), m_view->getFrameSize());
    EXPECT_EQ(engine::Size(480, 320), m_view->getDesignResolutionSize());
    const std::string activityClass = host::kActivityClass;
    EXPECT_EQ((std::vector<std::string>{activityClass + ".ChangePort()V",
                                        activityClass + ".ChangeLand()V"}),
              activity->calls);
}

TEST_F(Orientation, WithoutTheHostMethodNothingChanges) {
    auto activity = install({"ChangeLand"});
    setAppOrientation(true);
    // The refused call still counts as one, which shows that the host was asked and its answer
    // respected.
    EXPECT_EQ(1u, activity->calls.size());
    EXPECT_EQ(engine::Size(1280, 720), m_view->getFrameSize());
    EXPECT_EQ(engine::Size(480, 320), m_view->getDesignResolutionSize());

    host::installHost(nullptr);
    setAppOrientation(true);
    EXPECT_EQ(engine::Size(1280, 720), m_view->getFrameSize());
}

TEST_F(Orientation, AskingForTheOrientationTheViewHasLeavesItAlone) {
    auto activity = install({"ChangePort", "ChangeLand"});
    setAppOrientation(false);
    EXPECT_EQ(engine::Size(1280, 720), m_view->getFrameSize());
    setAppOrientation(true);
    setAppOrientation(true);
    EXPECT_EQ(engine::Size(720, 1280), m_view->getFrameSize());
    EXPECT_EQ(engine::Size(320, 480), m_view->getDesignResolutionSize());
    // Three requests give three calls: the host is told each time, even when the view already has
    // the wanted shape.
    EXPECT_EQ(3u, activity->calls.size());
}

}  // namespace
