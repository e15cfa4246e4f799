// Main thread only, except activityScene and refreshActivityScene, which any thread may call.
#pragma once

#include <atomic>
#include <mutex>

#include "engine/nodes/Scene.h"

class DataFileInfo;

// The base of every full-screen scene of the app. Each scene's init clears the
// press-feedback registry and makes the scene the activity scene: the one that
// hears about finished downloads.
class BaseScene : public engine::Scene {
public:
    // The scene whose init ran last and that is still alive, or null.
    static BaseScene* activityScene();
    // Calls refreshSource of the activity scene, when there is one, on the calling
    // thread. A scene cannot go away while this runs, so refreshSource must not wait
    // for the main thread.
    static void refreshActivityScene(const DataFileInfo& file);

    ~BaseScene() override;
    bool init() override;
    // The scene is going: it stops being the activity scene while it is still whole.
    void cleanup() override;

    // A file has just been downloaded. Runs on the download's worker thread: an
    // override hands any scene work to the main thread.
    virtual void refreshSource(const DataFileInfo& file);

protected:
    BaseScene() = default;

private:
    void forgetActivityScene();

    static std::atomic<BaseScene*> sm_activityScene;
    // held while the activity scene is told of a file, and while it changes
    static std::mutex sm_activityMutex;
};
