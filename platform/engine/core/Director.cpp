/*
 * Runs the engine frame by frame: each frame moves the clock on by one fixed interval, runs
 * scheduled work and actions, switches scenes, draws and then empties the autorelease pool. The
 * frame loops differ only in what ends them: a count, engine time, or real time. The director
 * holds one reference on the view, on the running scene and on the scene waiting to replace it, so
 * each setter retains before it releases. A replacement is only stored when asked for, and takes
 * effect in a later step of a frame.
 */
#include "engine/core/Director.h"

#include <algorithm>

#include "engine/core/GLView.h"
#include "engine/core/Ref.h"
#include "engine/nodes/Scene.h"

namespace engine {

Director* Director::getInstance() {
    static Director director;
    return &director;
}

Director::Director() : m_mainThread(std::this_thread::get_id()) {}

void Director::mainLoop() {
    if (!m_animating) {
        runHandedOverWork();
        m_lastFrameChanged = false;  // nothing was drawn
        return;
    }
    const auto dt = static_cast<float>(m_animationInterval);
    // The clock counts whole intervals and never measures real time, so 60 frames at 1/60 always
    // make one second.
    m_totalTime += m_animationInterval;
    ++m_totalFrames;
    m_scheduler.update(dt);
    m_actionManager.update(dt);
    // Switching after updates and actions lets code in either ask for a new scene without its own
    // scene being released underneath it.
    if (m_nextScene != nullptr) {
        switchToNextScene();
    }
    drawFrame();
    AutoreleasePool::instance().clear();
}

void Director::runFrames(int count) {
    for (int i = 0; i < count; ++i) {
        mainLoop();
    }
}

void Director::advance(double seconds) {
    // The small allowance absorbs rounding in the summed intervals. From time 0 at 1/60, advancing
    // 0.5 stops after 30 frames even if their sum falls just short of 0.5. Stopped animation also
    // ends the loop, as the clock would no longer move.
    const double end = m_totalTime + seconds - 1e-9;
    while (m_animating && m_totalTime < end) {
        mainLoop();
    }
}

void Director::runHandedOverWork() {
    m_scheduler.runMainThreadFunctions();
    AutoreleasePool::instance().clear();
}

void Director::runUntil(std::chrono::steady_clock::time_point deadline,
                        const std::function<bool()>& done) {
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(m_animationInterval));
    for (;;) {
        const Clock::time_point now = Clock::now();
        // With a 16 ms interval and a frame due at 100, a call at 110 runs it late and keeps the
        // next at 116. A call at 150 is past 116, so one frame runs and the next is due at 166.
        if (m_nextFrameTime + interval < now) {
            m_nextFrameTime = now;  // fell behind (or never ran): no frames to catch up
        }
        if (now >= m_nextFrameTime) {
            mainLoop();
            m_nextFrameTime += interval;
        } else if (now >= deadline) {
            return;
        } else if (m_scheduler.waitForMainThreadFunctions(std::min(m_nextFrameTime, deadline))) {
            runHandedOverWork();
        } else {
            // The wait ended without work to run, so the times are looked at again and `done` is
            // not asked.
            continue;
        }
        if (done && done()) {
            return;
        }
    }
}

void Director::setOpenGLView(GLView* view) {
    if (view == m_openGLView) {
        return;
    }
    // The new view is retained first, in case releasing the old one gives up the last other
    // reference to it.
    if (view != nullptr) {
        view->retain();
    }
    if (m_openGLView != nullptr) {
        m_openGLView->release();
    }
    m_openGLView = view;
}

Size Director::getWinSize() const {
    return m_openGLView != nullptr ? m_openGLView->getDesignResolutionSize() : Size();
}

Size Director::getVisibleSize() const {
    return m_openGLView != nullptr ? m_openGLView->getVisibleSize() : Size();
}

Vec2 Director::getVisibleOrigin() const {
    return m_openGLView != nullptr ? m_openGLView->getVisibleOrigin() : Vec2();
}

void Director::runWithScene(Scene* scene) {
    if (scene == nullptr) {
        return;
    }
    // With a scene already running, the new one waits for the switch in the next frame that
    // reaches it.
    if (m_runningScene != nullptr) {
        replaceScene(scene);
        return;
    }
    scene->retain();
    m_runningScene = scene;
    scene->onEnter();
}

void Director::replaceScene(Scene* scene) {
    if (scene == nullptr || scene == m_runningScene) {
        return;
    }
    if (m_runningScene == nullptr) {
        runWithScene(scene);
        return;
    }
    // Retaining before the release below lets the scene already waiting be passed again without
    // its count reaching zero.
    scene->retain();
    if (m_nextScene != nullptr) {
        m_nextScene->release();  // replaced before it ever ran
    }
    m_nextScene = scene;
}

void Director::switchToNextScene() {
    Scene* old = m_runningScene;
    m_runningScene = m_nextScene;
    // The waiting scene's reference passes to m_runningScene, so there is no retain. Clearing
    // m_nextScene before the callbacks means a replaceScene call from onExit or onEnter is kept
    // for the next frame.
    m_nextScene = nullptr;
    m_touchDispatcher.cancelAllTouches();
    if (old != nullptr) {
        old->onExit();
    }
    m_runningScene->onEnter();
    if (old != nullptr) {
        old->cleanup();
        old->release();
    }
}

void Director::end() {
    m_touchDispatcher.cancelAllTouches();
    if (m_nextScene != nullptr) {
        m_nextScene->release();
        m_nextScene = nullptr;
    }
    if (Scene* old = m_runningScene) {
        // Cleared before onExit, so code run by the leaving scene no longer finds it as the
        // running one. The clock and the frame count are not reset.
        m_runningScene = nullptr;
        old->onExit();
        old->cleanup();
        old->release();
    }
    m_actionManager.removeAllActions();
    setOpenGLView(nullptr);
    m_contentScaleFactor = 1;
    // a release may give more objects up; let them all go
    while (!AutoreleasePool::instance().empty()) {
        AutoreleasePool::instance().clear();
    }
}

// Drawing and snapshots.

void Director::setRenderer(std::unique_ptr<Renderer> renderer) {
    m_renderer = std::move(renderer);
}

void Director::drawFrame() {
    m_lastFrameChanged = false;
    if (m_renderer != nullptr && m_runningScene != nullptr && m_openGLView != nullptr) {
        m_renderer->drawFrame(*m_runningScene, *m_openGLView);
        m_lastFrameChanged = m_renderer->lastFrameChanged();
    }
}

bool Director::snapshot(const std::string& pngPath) {
    if (m_renderer == nullptr || m_runningScene == nullptr || m_openGLView == nullptr) {
        return false;
    }
    // A frame already drawn is written as it is, even if the scene has changed since.
    if (!m_renderer->hasFrame()) {
        drawFrame();
    }
    return m_renderer->writeFramePng(pngPath);
}

}  // namespace engine
