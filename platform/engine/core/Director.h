// Main thread only. getScheduler()->performFunctionInMainThread may be called from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/actions/ActionManager.h"
#include "engine/core/Geometry.h"
#include "engine/core/Scheduler.h"
#include "engine/render/Renderer.h"
#include "engine/touch/TouchDispatcher.h"

namespace engine {

class GLView;
class Scene;

// Owns the clock, the view and the running scene, and runs frames. Headless, a
// frame advances the clock by the frame interval; tests drive frames and never sleep.
class Director {
public:
    static Director* getInstance();

    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    Scheduler* getScheduler() { return &m_scheduler; }
    ActionManager* getActionManager() { return &m_actionManager; }
    TouchDispatcher* getTouchDispatcher() { return &m_touchDispatcher; }

    // One frame: the scheduler's work (handed-over functions first), the actions,
    // the switch to a scene given to replaceScene, then the release of what the
    // frame let go. While animation is stopped (the app in the background) a frame only
    // runs the handed-over functions: the clock, updates, timers and actions stand still.
    void mainLoop();
    void runFrames(int count);
    // Runs frames until at least `seconds` of engine time have passed.
    void advance(double seconds);

    // In real time, as the phone's glue runs the engine: a frame each frame interval until
    // `deadline`, and between frames every function handed to the main thread as soon as it
    // is queued, so that no report waits for the next frame. Returns early once `done`
    // (when given) answers true; it is asked after each frame and each piece of work.
    void runUntil(std::chrono::steady_clock::time_point deadline,
                  const std::function<bool()>& done = nullptr);

    double getTotalTime() const { return m_totalTime; }
    unsigned long getTotalFrames() const { return m_totalFrames; }

    // The frame interval.
    void setAnimationInterval(double interval) { m_animationInterval = interval; }
    double getAnimationInterval() const { return m_animationInterval; }
    void startAnimation() { m_animating = true; }
    void stopAnimation() { m_animating = false; }
    bool isAnimating() const { return m_animating; }

    // The thread that created the director is the main thread.
    bool isMainThread() const { return std::this_thread::get_id() == m_mainThread; }
    // The calling thread becomes the main thread: the phone's glue calls it on its frame
    // thread as the app starts, before any other thread uses the engine.
    void setMainThread() { m_mainThread = std::this_thread::get_id(); }

    // Null until the host or the app installs one; the director keeps it.
    GLView* getOpenGLView() const { return m_openGLView; }
    void setOpenGLView(GLView* view);

    void setContentScaleFactor(float factor) { m_contentScaleFactor = factor; }
    float getContentScaleFactor() const { return m_contentScaleFactor; }
    // A picture's size in the design's points: its pixels over the content scale factor,
    // so that artwork drawn for a large screen keeps its place on the design.
    Size pointsFromPixels(const Size& pixels) const {
        const float factor = m_contentScaleFactor > 0 ? m_contentScaleFactor : 1;
        return Size(pixels.width / factor, pixels.height / factor);
    }

    // The design resolution, and the part of it the frame shows (no view: nothing).
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    // The first scene runs at once. A replacement waits for the end of the current
    // frame: the old scene leaves, the new one enters, then the old one is released.
    // The new scene has been created (and initialised) before the call.
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return m_runningScene; }

    // Drawing: off until a renderer is set. With one, every frame ends by drawing the
    // running scene as the view shows it.
    void setRenderer(std::unique_ptr<Renderer> renderer);
    Renderer* getRenderer() const { return m_renderer.get(); }
    // Writes the last frame drawn as a PNG file, drawing one first when none was. False
    // without a renderer, a view or a running scene, or when the file cannot be written.
    bool snapshot(const std::string& pngPath);
    // Whether the last frame drawn changed what the screen shows: false when nothing of the
    // running scene changed (nothing was drawn), and when no frame was drawn; a window or
    // the phone's glue presents a frame only when this answers true.
    bool lastFrameChanged() const { return m_lastFrameChanged; }

    // Ends the run at once: touches are cancelled, the scenes leave and are
    // released, every action stops and the view goes. The director can run again.
    void end();

private:
    Director();
    void switchToNextScene();
    void runHandedOverWork();
    void drawFrame();

    Scheduler m_scheduler;
    ActionManager m_actionManager;
    TouchDispatcher m_touchDispatcher;
    std::thread::id m_mainThread;
    double m_animationInterval = 1.0 / 60.0;
    double m_totalTime = 0;
    unsigned long m_totalFrames = 0;
    bool m_animating = true;
    std::chrono::steady_clock::time_point m_nextFrameTime{};
    GLView* m_openGLView = nullptr;
    float m_contentScaleFactor = 1;
    Scene* m_runningScene = nullptr;
    Scene* m_nextScene = nullptr;
    std::unique_ptr<Renderer> m_renderer;
    bool m_lastFrameChanged = false;
};

}  // namespace engine
