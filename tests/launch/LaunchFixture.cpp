/*
 * Gives each launch test a clean start and puts back what a launch changes. SetUp ends the
 * director, clears the log, the users and both kits, and remembers the search paths; TearDown
 * restores those paths and the director's timing. The launch helpers set the GL attributes first,
 * then the view if there is one, then start the app.
 */
#include "LaunchFixture.h"

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/Log.h"
#include "kits/KeyStore.h"
#include "kits/ShareSdk.h"
#include "kits/SmsSdk.h"
#include "store/DataTableUser.h"
#include "support/TestEnvironment.h"

namespace launchtest {

void LaunchTest::SetUp() {
    engine::Director::getInstance()->end();
    engine::LogBuffer::clear();
    kits::KeyStore::getInstance()->setDirectory(testsupport::makeTempDir("keystore"));
    // Users live in a table that outlasts a test, and a row left signed in would change which
    // scene the next launch opens.
    for (const DataUserInfo& user : DataTableUser::instance()->list()) {
        ASSERT_TRUE(DataTableUser::instance()->remove(user.userId));
    }
    sharesdk::ShareSdk::clearRecords();
    smssdk::SmsSdk::clearRecords();
    m_searchPaths = engine::FileUtils::getInstance()->getSearchPaths();
}

void LaunchTest::TearDown() {
    auto* director = engine::Director::getInstance();
    director->end();
    // Tests may leave the animation stopped or its interval changed, as the background and design
    // resolution tests do.
    director->startAnimation();
    director->setAnimationInterval(1.0 / 60.0);
    engine::FileUtils::getInstance()->setSearchPaths(m_searchPaths);
}

bool LaunchTest::launchOn(const engine::Size& frame) {
    m_app.initGLContextAttrs();
    engine::Director::getInstance()->setOpenGLView(
        engine::GLView::createWithFrameSize("host", frame));
    return m_app.applicationDidFinishLaunching();
}

bool LaunchTest::launchWithoutView() {
    m_app.initGLContextAttrs();
    return m_app.applicationDidFinishLaunching();
}

void LaunchTest::signIn(const std::string& userId, bool activation) {
    // The token is built from the id, so "u-3" gets "token-u-3"; activation decides whether the
    // row counts as signed in.
    DataUserInfo user(userId, "name", "13800000000", 1, "2015-06-01", "", "token-" + userId,
                      DataUserInfo::Phone, activation);
    ASSERT_TRUE(DataTableUser::instance()->insert(user));
}

}  // namespace launchtest
